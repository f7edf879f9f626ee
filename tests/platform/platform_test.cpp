#include "platform/dialog_units.h"
#include "platform/local_instance_channel.h"
#include "platform/memory_status.h"
#include "platform/settings_profile_store.h"

#include "support/fixtures.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantrel {
namespace {

TEST(SettingsProfileStore, KeepsEachKindAndGivesDefaultsForMissingOrForeignValues) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    {
        SettingsProfileStore store(QStringLiteral("vantrel-store-test"));
        EXPECT_TRUE(store.WriteProfileInt("Config", "Number", -7));
        EXPECT_TRUE(store.WriteProfileString("Config", "Text", "a,b=c"));
        EXPECT_TRUE(store.WriteProfileBinary("Config", "Bytes", QByteArray("\0\x01\xff", 3)));
        EXPECT_TRUE(store.fileName().startsWith(home.path())) << store.fileName().toStdString();
    }
    SettingsProfileStore store(QStringLiteral("vantrel-store-test"));
    EXPECT_EQ(store.GetProfileInt("Config", "Number", 5), -7);
    EXPECT_EQ(store.GetProfileString("Config", "Text", "x"), "a,b=c");
    EXPECT_EQ(store.GetProfileBinary("Config", "Bytes"), QByteArray("\0\x01\xff", 3));
    EXPECT_EQ(store.GetProfileInt("Config", "Missing", 5), 5);
    EXPECT_EQ(store.GetProfileInt("Config", "Text", 5), 5);
    EXPECT_FALSE(store.GetProfileBinary("Config", "Text").has_value());
    EXPECT_EQ(store.GetProfileString("Config", "Bytes", "d"), "d");
}

TEST(LocalInstanceChannel, DeliversAHandOffAndRejectsMalformedMessages) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    LocalInstanceChannel receiver(QStringLiteral("test.instance"));
    QStringList received;
    ASSERT_TRUE(receiver.Listen([&](const QString& path) { received << path; }));
    EXPECT_TRUE(receiver.socketPath().startsWith(runtime.path()));

    // Only the owner may connect.
    EXPECT_EQ(QFile::permissions(receiver.socketPath()) &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    LocalInstanceChannel sender(QStringLiteral("test.instance"));
    // The sender blocks while the receiver runs in this same thread, so send from a helper thread.
    std::atomic<bool> sent = false;
    std::thread thread([&] { sent = sender.SendHandOff(QStringLiteral("/tmp/Show één.VTL")); });
    EXPECT_TRUE(test::WaitUntil([&] { return !received.isEmpty(); }));
    thread.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/Show één.VTL")});

    EXPECT_FALSE(LocalInstanceChannel::DecodeHandOff("garbage").has_value());
    EXPECT_FALSE(LocalInstanceChannel::DecodeHandOff(
                     LocalInstanceChannel::EncodeHandOff(QString(LocalInstanceChannel::MaxMessageBytes, 'x')))
                     .has_value());
    EXPECT_EQ(LocalInstanceChannel::DecodeHandOff(LocalInstanceChannel::EncodeHandOff("")), QString(""));

    receiver.Close();
    LocalInstanceChannel nobody(QStringLiteral("test.instance"));
    EXPECT_FALSE(nobody.SendHandOff(QStringLiteral("x.vtl")));
}

TEST(ProcMemoryStatus, ReportsPlausibleFigures) {
    ProcMemoryStatus status;
    const MemorySnapshot snapshot = status.Query();
    EXPECT_GT(snapshot.totalPhys, 0u);
    EXPECT_GT(snapshot.availPhys, 0u);
    EXPECT_LE(snapshot.availPhys, snapshot.totalPhys);
    EXPECT_GT(snapshot.availVirtual, 0u);
    EXPECT_LE(snapshot.availVirtual, snapshot.totalVirtual);
}

TEST(DialogUnits, ConvertsByQuarterWidthAndEighthHeight) {
    const DialogUnits units(6, 13);
    EXPECT_EQ(units.ToPixels(10, 16, 320, 202), QRect(15, 26, 480, 328));
    const DialogUnits fromFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_GT(fromFont.baseUnitX(), 0);
    EXPECT_GT(fromFont.baseUnitY(), fromFont.baseUnitX());
}

}  // namespace
}  // namespace vantrel
