/*
 * Checks the ProtocolRecords layout table against its own lookups and against Compose and
 * ReadPresence. Every record kind must have a distinct keyword beginning with "PVMESSAGE:", and
 * looking that keyword up must return the same row. A composed record must read back each field
 * its layout holds and an empty string for every other field. Login and InfoChange must differ
 * only in where Address and Discrimination fall. ReadPresence must accept or reject login texts
 * according to their shape.
 */
#include "ProtocolRecords.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace ProtocolRecords;

// The loops cast each integer below Count back to the enum, so they assume the kinds, and likewise
// the fields, run without gaps from zero.
constexpr int kKinds = static_cast<int>(TRecordKind::Count);
constexpr int kFields = static_cast<int>(TField::Count);

TEST(ProtocolRecords, EveryKindHasItsOwnRowAndKeyword)
{
    QSet<QString> keywords;
    for (int i = 0; i < kKinds; ++i) {
        const auto kind = static_cast<TRecordKind>(i);
        const TRecordLayout& layout = Layout(kind);
        EXPECT_EQ(layout.Kind, kind) << i;
        EXPECT_TRUE(layout.Keyword.startsWith(QStringLiteral("PVMESSAGE:"))) << i;
        keywords.insert(layout.Keyword);
    }
    // A set drops equal strings, so its size matches the kind count only when no two rows share a
    // keyword.
    EXPECT_EQ(keywords.size(), kKinds);
}

TEST(ProtocolRecords, EveryKindsRowIsFoundByItsKeyword)
{
    for (int i = 0; i < kKinds; ++i) {
        const auto kind = static_cast<TRecordKind>(i);
        // Addresses are compared, so the keyword lookup must return the very row in the table, not
        // an equal copy.
        EXPECT_EQ(&Layout(Layout(kind).Keyword), &Layout(kind)) << i;
    }
}

TEST(ProtocolRecords, EachFieldIsReadBackFromTheRecordItsLayoutComposed)
{
    for (int i = 0; i < kKinds; ++i) {
        const auto kind = static_cast<TRecordKind>(i);
        TFieldValues values;
        for (int f = 0; f < kFields; ++f)
            values.Set(static_cast<TField>(f), QStringLiteral("v%1").arg(f));
        const TPVNRecord record{Compose(kind, values), QStringLiteral("198.18.0.2"), &Layout(kind)};
        EXPECT_TRUE(record.Text.startsWith(Layout(kind).Keyword + QStringLiteral("&|"))) << i;
        // One separator comes before each field, so a layout of three fields gives exactly three
        // "&|" in the text.
        EXPECT_EQ(record.Text.count(QStringLiteral("&|")), static_cast<int>(Layout(kind).Fields.size())) << i;
        for (int f = 0; f < kFields; ++f) {
            const auto field = static_cast<TField>(f);
            EXPECT_EQ(record[field], Layout(kind).Has(field) ? values[field] : QString()) << i << ' ' << f;
        }
    }
}

TEST(ProtocolRecords, AChangeGivesTheIdentifierBeforeTheAddress)
{
    const TFieldValues values{{TField::Machine, "PC1"},      {TField::Address, "198.18.0.2"},
                              {TField::Discrimination, "X"}, {TField::Handle, "h"},
                              {TField::Version, "2200"},     {TField::Absence, "0"},
                              {TField::Menu, "1"},           {TField::Chat, "0"},
                              {TField::FTPPort, "52000"},    {TField::AddressList, "198.18.0.2\r\n"},
                              {TField::AbsenceTitle, "t"}};
    EXPECT_EQ(Compose(TRecordKind::Login, values),
              "PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|2200&|0&|1&|0&|52000&|198.18.0.2\r\n&|t");
    // The two kinds share all values and differ only in that InfoChange puts Discrimination before
    // Address.
    EXPECT_EQ(Compose(TRecordKind::InfoChange, values),
              "PVMESSAGE:INFO_CHANGE&|PC1&|X&|198.18.0.2&|h&|2200&|0&|1&|0&|52000&|198.18.0.2\r\n&|t");
}

TEST(ProtocolRecords, PresenceWithoutAnAddressListStandsOnItsMainAddressAndNoTitle)
{
    struct Case {
        const char* text;
        bool bRead;
        const char* ipList;
        const char* title;
        bool bChat;
        int iPort;
    };
    // The first case is complete. The second has an empty address list and falls back to the
    // record's own address with no title. The third reads "yes" and "port" as no chat and port 0
    // but is still accepted. The fourth fails on the non-numeric version "v", and the fifth stops
    // after Absence and is rejected.
    const Case cases[] = {
        {"PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|2200&|1&|0&|1&|52000&|198.18.0.2\r\n&|t", true,
         "198.18.0.2\r\n", "t", true, 52000},
        {"PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|2200&|1&|0&|1&|52000&|&|t", true, "198.18.0.2", "", true,
         52000},
        {"PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|2200&|1&|0&|yes&|port", true, "198.18.0.2", "", false, 0},
        {"PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|v&|1&|0&|1&|52000", false, "", "", false, 0},
        {"PVMESSAGE:LOGIN&|PC1&|198.18.0.2&|X&|h&|2200&|1", false, "", "", false, 0},
    };
    for (const Case& c : cases) {
        const TPVNRecord record{QString::fromUtf8(c.text), QStringLiteral("198.18.0.9"),
                                &Layout(TRecordKind::Login)};
        const auto presence = ReadPresence(record);
        ASSERT_EQ(presence.has_value(), c.bRead) << c.text;
        if (!presence)
            continue;
        EXPECT_EQ(presence->Profile.Peer, (TPVNPeer{"h", "PC1", "X"})) << c.text;
        EXPECT_EQ(presence->IPList, QString::fromUtf8(c.ipList)) << c.text;
        EXPECT_EQ(presence->Profile.AbsenceTitle, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(presence->Profile.Version, 2200);
        EXPECT_TRUE(presence->Profile.Absence);
        EXPECT_FALSE(presence->Profile.Menu);
        EXPECT_EQ(presence->Profile.Chat, c.bChat) << c.text;
        EXPECT_EQ(presence->Profile.FTPPort, c.iPort) << c.text;
    }
}

} // namespace
