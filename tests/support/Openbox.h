#pragma once

// How the tests start openbox: no session, and none of the machine's user's
// settings. The configuration is one of its own that says nothing, so that the
// window manager's built-in defaults hold; an empty file would do the same but
// has openbox put up a box about a file it could not read.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The arguments, with the configuration written into sFolder; empty when it
// could not be written.
inline QStringList OpenboxArguments(const QString& sFolder)
{
    QFile file(QDir(sFolder).filePath(QStringLiteral("openbox-rc.xml")));
    const QByteArray config =
        "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) != config.size())
        return {};
    return {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), file.fileName()};
}

} // namespace TestSupport
