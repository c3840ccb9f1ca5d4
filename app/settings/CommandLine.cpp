/*
 * Parses the /PM and /PF arguments into one pair of ports, dropping both unless both are valid,
 * and builds from that pair a name that differs for each pair given.
 */
#include "CommandLine.h"

#include "IniFile.h"
#include "ParvaneNetwork.h"

namespace {

int PortValue(const QString& sArgument, int iLowest)
{
    // The value starts at the fifth character, skipping the three-letter prefix and whatever
    // character follows it: "/PM:2000" gives 2000.
    const std::optional<int> value = IniFile::StringToInteger(QStringView(sArgument).mid(4));
    if (!value || *value < iLowest || *value > TParvaneNetwork::MaximumPortNo)
        return -1;
    return *value;
}

} // namespace

TCommandLinePorts CommandLinePorts(const QStringList& slArguments)
{
    TCommandLinePorts ports;
    // Index 0 is the program name.
    for (qsizetype i = 1; i < slArguments.size(); ++i) {
        const QString& argument = slArguments[i];
        // Only ASCII letters change case; "/pm" and "/PM" are the same option.
        QString prefix = argument.left(3);
        for (QChar& c : prefix)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - (u'a' - u'A'));
        if (prefix == u"/PM")
            ports.iMsg = PortValue(argument, 1);
        else if (prefix == u"/PF")
            ports.iFile = PortValue(argument, 0);
    }
    // "/PM=2000" alone leaves iFile at -1, so both are reset.
    if (ports.iMsg == -1 || ports.iFile == -1)
        ports = {};
    return ports;
}

QString InstanceGuardName(const TCommandLinePorts& ports)
{
    QString sName = QStringLiteral("Parvane 2");
    if (ports.iMsg != -1)
        sName += u'<' + QString::number(ports.iMsg) + u':' + QString::number(ports.iFile) + u'>';
    return sName;
}
