#pragma once

#include <QString>
#include <exception>
#include <string>

namespace Vesk {

// An error that carries the message text the user will see. Raised by the
// operations whose failures are texts rather than result codes (the console's
// controller lookup, the run-time binder, the desktop folder and shortcut).
class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

} // namespace Vesk
