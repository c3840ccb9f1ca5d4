#pragma once

#include <QByteArray>
#include <QFile>
#include <sys/types.h>

namespace TestSupport {

// Whether the programs of this build run under AddressSanitizer. Its allocator
// keeps the blocks a program frees out of use for a while (a quarantine of up to
// 256 MiB) and pads every block with red zones, so a program's peak memory there
// is not the peak of the ordinary build: a ceiling measured in one build does not
// hold in the other.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitized = true;
#else
inline constexpr bool AddressSanitized = false;
#endif
#else
inline constexpr bool AddressSanitized = false;
#endif

// A figure of a process's /proc status in KiB ("VmHWM", its peak resident
// memory, or "VmRSS", what it holds now); -1 when it cannot be read.
inline qint64 ProcessMemoryKiB(const char* sField, pid_t pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(sField) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

} // namespace TestSupport
