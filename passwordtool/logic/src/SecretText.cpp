#include "passwordtool/SecretText.h"

namespace PasswordTool {

void WipeText(QString& text)
{
    if (!text.isEmpty()) {
        // data() detaches a shared text: then only our copy is overwritten.
        volatile char16_t* units = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            units[i] = 0;
    }
    text.clear();
}

} // namespace PasswordTool
