/*
 * Checks a proposed password against a read policy and returns one message per broken rule. An
 * empty list means either nothing is broken or the policy is unknown. Length is counted in code
 * points. The checks for kinds of character and for account names apply only when the policy asks
 * for complexity.
 */
#include "passwordtool/PasswordRules.h"

#include "passwordtool/PasswordGenerator.h"
#include "passwordtool/ToolTexts.h"

namespace PasswordTool {

namespace {

// Capitals, small letters, digits, signs, letters of neither case.
int CharacterKinds(const QString& password)
{
    bool upper = false, lower = false, digit = false, sign = false, other = false;
    // toUcs4 makes a surrogate pair count as one character.
    for (const char32_t c : password.toUcs4()) {
        // Case is tested first; a letter with no case falls through to "other", and anything else
        // counts as a sign.
        if (QChar::isUpper(c))
            upper = true;
        else if (QChar::isLower(c))
            lower = true;
        else if (c >= U'0' && c <= U'9')
            digit = true;
        else if (QChar::isLetter(c))
            other = true;
        else
            sign = true;
    }
    return int(upper) + int(lower) + int(digit) + int(sign) + int(other);
}

} // namespace

QStringList BrokenRules(const QString& password, const PasswordPolicy& policy,
                        const QString& logonName, const QString& displayName, bool french)
{
    QStringList broken;
    if (!policy.known)
        return broken;
    // An emoji is one character here, though it takes two QChars.
    const auto length = password.toUcs4().size();
    if (length < policy.minLength)
        broken << Pick(policy.minLength == 1 ? Texts::RuleTooShortOne : Texts::RuleTooShort, french)
                      .arg(policy.minLength);
    if (!policy.complexity)
        return broken;
    if (CharacterKinds(password) < 3)
        broken << Pick(Texts::RuleClasses, french);
    QStringList names;
    // Logon names shorter than three characters are skipped, as NameParts skips short parts.
    if (logonName.size() >= 3)
        names << logonName;
    names << NameParts(displayName);
    for (const QString& name : names) {
        if (password.contains(name, Qt::CaseInsensitive)) {
            broken << Pick(Texts::RuleAccountName, french).arg(name);
            // Only the first name found is reported.
            break;
        }
    }
    return broken;
}

} // namespace PasswordTool
