#pragma once

#include <QString>

namespace PasswordTool {

// Overwrites the characters of text in place, then empties it. Call it on a
// text that no one else shares, or only this copy is overwritten.
void WipeText(QString& text);

// Holds a password for the one call that needs it and wipes it on the way out.
class SecretText {
public:
    SecretText() = default;
    ~SecretText() { WipeText(text_); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    QString& text() { return text_; }

private:
    QString text_;
};

} // namespace PasswordTool
