#pragma once

#include <QString>

#include <cstring>

namespace LogArchive {

// The system's text for an errno value; safe on any thread.
inline QString ErrnoText(int err)
{
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be the buffer.
    return QString::fromLocal8Bit(strerror_r(err, buffer, sizeof buffer));
}

} // namespace LogArchive
