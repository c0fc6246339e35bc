#pragma once

// Points the Kerberos library at an empty credential cache while alive, then
// puts the caller's cache back.

#include <QTemporaryDir>

#include <cstdlib>
#include <string>

class NoTicket {
public:
    NoTicket()
    {
        if (const char* old = std::getenv("KRB5CCNAME"))
            previous_ = old;
        const std::string cache = "FILE:" + dir_.filePath("empty.ccache").toStdString();
        setenv("KRB5CCNAME", cache.c_str(), 1);
    }
    ~NoTicket()
    {
        if (previous_.empty())
            unsetenv("KRB5CCNAME");
        else
            setenv("KRB5CCNAME", previous_.c_str(), 1);
    }
    NoTicket(const NoTicket&) = delete;
    NoTicket& operator=(const NoTicket&) = delete;

private:
    QTemporaryDir dir_;
    std::string previous_;
};
