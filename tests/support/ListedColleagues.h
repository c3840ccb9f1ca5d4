#pragma once

// Colleagues with long names as the main window lists them: what a send window
// to all of them shows in its header. A header, for the programs that link the application.
#include "MainUnit.h"

#include <QString>
#include <QStringList>

namespace TestSupport {

struct TListedColleagues {
    QStringList names;
    // The machine names and the identifiers, each joined by "&|", as a send window takes them.
    QString sMachines;
    QString sDiscriminations;
};

// Lists five colleagues, long names and short, at PVHOST2 and on, as their log-ins do.
inline TListedColleagues LongNamedColleaguesListed(TMainForm& main)
{
    TListedColleagues colleagues;
    colleagues.names = {QStringLiteral("田中太郎（営業部第二課・東京本社）"), QStringLiteral("佐藤花子"),
                        QStringLiteral("Wolfgang Wilhelm Wagner-Weissmann"), QStringLiteral("鈴木一郎"),
                        QStringLiteral("高橋次郎（経理部）")};
    QStringList machines;
    for (int i = 0; i < colleagues.names.size(); ++i) {
        machines << QStringLiteral("PVHOST%1").arg(i + 2);
        main.PVNLogin(main.PVN.get(),
                      {{colleagues.names[i], machines.last(), QStringLiteral("Parvane2")},
                       2200,
                       false,
                       QString(),
                       false,
                       false,
                       0},
                      QStringLiteral("198.18.0.%1").arg(i + 2));
    }
    colleagues.sMachines = machines.join(QStringLiteral("&|"));
    colleagues.sDiscriminations =
        QStringList(colleagues.names.size(), QStringLiteral("Parvane2")).join(QStringLiteral("&|"));
    return colleagues;
}

} // namespace TestSupport
