#pragma once

// A fresh home folder of a user who never ran the program, for the test's time:
// HOME points at it and the freedesktop base-directory variables are unset, as
// in a new account; each comes back as it was when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

namespace TestSupport {

class UserHome {
public:
    UserHome()
    {
        for (const char* sName : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            FSaved.emplace_back(sName, qEnvironmentVariableIsSet(sName) ? std::optional(qgetenv(sName))
                                                                        : std::nullopt);
        qputenv("HOME", QFile::encodeName(FDir.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~UserHome()
    {
        for (const auto& [sName, value] : FSaved) {
            if (value)
                qputenv(sName, *value);
            else
                qunsetenv(sName);
        }
    }
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    bool IsValid() const { return FDir.isValid(); }
    // A path under the home folder, without a trailing "/".
    QString Path(const QString& sRelative = {}) const
    {
        return sRelative.isEmpty() ? FDir.path() : FDir.path() + u'/' + sRelative;
    }

private:
    QTemporaryDir FDir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> FSaved;
};

} // namespace TestSupport
