// The device model: one snapshot, refreshed by every operation, and a device
// found and lost by itself while idle, never probed more than once per
// interval, during an operation or while watching is off.
#include "device/devicemodel.h"
#include "device/deviceops.h"
#include "device/linkprotocol.h"
#include "device/localsession.h"
#include "library/appreader.h"
#include "library/fileset.h"
#include "support/devicefixture.h"
#include "support/scripteddevice.h"
#include "transfer/appsend.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Lets events through until the condition holds or the time is up; whether it held.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

void idle(int ms)
{
    waitFor([] { return false; }, ms);
}

// Each request the program makes, counted, on its way to the virtual device:
// a session class of its own behind the same seam as a bridge to a real device.
struct RequestCount {
    std::atomic<int> sessions{0};
    std::atomic<int> versions{0};
    std::atomic<int> listings{0};
    std::atomic<int> writes{0};
};

class CountingSession final : public DeviceSession {
public:
    CountingSession(RequestCount& count, int timeoutMs) : count_(count), inner_(timeoutMs) {}
    int open() override
    {
        ++count_.sessions;
        return inner_.open();
    }
    void close() override { inner_.close(); }
    int version(VersionRecord& record) override
    {
        ++count_.versions;
        return inner_.version(record);
    }
    int listing(QByteArray& text, int length) override
    {
        ++count_.listings;
        return inner_.listing(text, length);
    }
    int read(const QByteArray& name, QByteArray& content, qint64 expected) override
    {
        return inner_.read(name, content, expected);
    }
    int write(const QByteArray& name, const QByteArray& content) override
    {
        ++count_.writes;
        return inner_.write(name, content);
    }
    int remove(const QByteArray& name) override { return inner_.remove(name); }
    int start(const QByteArray& image) override { return inner_.start(image); }
    int setClock(int year, int month, int day, int hour, int minute, int second) override
    {
        return inner_.setClock(year, month, day, hour, minute, second);
    }

private:
    RequestCount& count_;
    LocalSocketSession inner_;
};

class Model : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        counted = DeviceLink(1500, [this](int timeoutMs) { return std::make_unique<CountingSession>(count, timeoutMs); });
        model.setLink(counted);
        QObject::connect(&model, &DeviceModel::changed, [this] { ++changes; });
        QObject::connect(&model, &DeviceModel::connectionChanged, [this](bool now) { heard << now; });
    }

    RequestCount count;
    DeviceLink counted;
    DeviceModel model;
    int changes = 0;
    QList<bool> heard;
};

}  // namespace

TEST_F(Model, ARefreshReadsTheDeviceOnceAndTellsTheObservers)
{
    model.refresh();
    EXPECT_FALSE(model.connected());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(heard.isEmpty());  // not connected before either

    ASSERT_TRUE(emu.start({"--max-files", "5"}));
    ASSERT_TRUE(link.writeFile(pcFile("a.pex", QByteArray(5000, 'a'))).isDone());
    count.versions = count.listings = 0;
    model.refresh();
    EXPECT_EQ(count.versions, 1);
    EXPECT_EQ(count.listings, 1);
    EXPECT_EQ(heard, QList<bool>{true});
    const DeviceSnapshot& device = model.snapshot();
    EXPECT_TRUE(device.listed());
    EXPECT_EQ(device.version.number, 120);
    EXPECT_EQ(device.entryLimit(), 5);
    EXPECT_EQ(device.listing.names(), QStringList{"a.pex"});
    EXPECT_EQ(device.sizeOf("a.pex"), 5000);
    EXPECT_EQ(device.sizeOf("b.pex"), -1);
    EXPECT_EQ(device.totalSectors(), 128);  // the virtual device's sectors: two used, the rest free
    EXPECT_EQ(device.freeSectors(), 126);
}

// An operation keeps probes away while it runs and ends by reading the device again.
TEST_F(Model, AnOperationEndsByRefreshing)
{
    ASSERT_TRUE(emu.start());
    model.refresh();
    changes = 0;
    {
        const DeviceModel::Operation operation(model);
        EXPECT_TRUE(model.busy());
        ASSERT_TRUE(counted.writeFile(pcFile("b.pex", "b")).isDone());
        EXPECT_TRUE(model.snapshot().listing.names().isEmpty());  // as read before
        EXPECT_EQ(changes, 0);
    }
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.snapshot().listing.names(), QStringList{"b.pex"});
}

TEST_F(Model, TheDeviceIsFoundAndLostByItself)
{
    model.watchPlugs(localSocketPlugs());
    model.refresh();
    model.setWatching(true);
    ASSERT_TRUE(emu.start());
    QElapsedTimer since;
    since.start();
    // Within the probe interval, and the probe's own time.
    ASSERT_TRUE(waitFor([&] { return model.connected(); }, DeviceModel::kProbeIntervalMs + 1500));
    EXPECT_LE(since.elapsed(), DeviceModel::kProbeIntervalMs + 1500);
    EXPECT_TRUE(model.snapshot().listed());  // the files come with it
    EXPECT_EQ(heard, QList<bool>{true});

    emu.kill();
    since.start();
    ASSERT_TRUE(waitFor([&] { return !model.connected(); }, DeviceModel::kProbeIntervalMs + 1500));
    EXPECT_EQ(heard, (QList<bool>{true, false}));
    EXPECT_TRUE(model.snapshot().listing.files.isEmpty());
}

// A device that stays connected costs one version request per interval, and
// its listing is not read again: nothing changes for the observers.
TEST_F(Model, AtMostOneProbePerIntervalAndNoneWhileBusyOrNotWatching)
{
    ASSERT_TRUE(emu.start());
    model.watchPlugs(localSocketPlugs());
    model.refresh();
    changes = 0;
    count.listings = 0;
    model.setWatching(true);
    // Changes in the watched folder call for probes; they come no faster for it.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2 * DeviceModel::kProbeIntervalMs + 500) {
        QFile touch(devlink::socketFolder() + "/stir");
        touch.open(QIODevice::WriteOnly);
        touch.close();
        QFile::remove(touch.fileName());
        idle(50);
    }
    EXPECT_GE(model.probesStarted(), 2);
    EXPECT_LE(model.probesStarted(), 3);
    EXPECT_EQ(count.listings, 0);
    EXPECT_EQ(changes, 0);

    const int before = model.probesStarted();
    {
        const DeviceModel::Operation operation(model);
        idle(DeviceModel::kProbeIntervalMs + 500);
        EXPECT_EQ(model.probesStarted(), before);
    }
    model.setWatching(false);
    const int stopped = model.probesStarted();
    emu.kill();
    idle(DeviceModel::kProbeIntervalMs + 500);
    EXPECT_EQ(model.probesStarted(), stopped);
    EXPECT_TRUE(model.connected());  // as last seen: nobody looked
}

// What another program does to the device (pece put, pece rm) shows by
// itself within a probe or two, by the device's change mark; a device that
// stays as it was is not listed again.
TEST_F(Model, ChangesByAnotherProgramShowWithinSeconds)
{
    ASSERT_TRUE(emu.start());
    model.refresh();
    const std::optional<quint32> first = model.snapshot().version.changeMark;
    ASSERT_TRUE(first);
    model.setWatching(true);
    idle(DeviceModel::kProbeIntervalMs + 500);
    count.listings = 0;
    changes = 0;

    const DeviceLink other;  // another program's link, not the model's
    ASSERT_TRUE(other.writeFile(pcFile("put.pex", "p")).isDone());
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitFor([&] { return model.snapshot().listing.names() == QStringList{"put.pex"}; },
                        2 * DeviceModel::kProbeIntervalMs + 1500));
    EXPECT_NE(model.snapshot().version.changeMark, first);
    EXPECT_EQ(count.listings, 1);
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(other.deleteFile("put.pex").isDone());
    ASSERT_TRUE(waitFor([&] { return model.snapshot().listing.names().isEmpty(); },
                        2 * DeviceModel::kProbeIntervalMs + 1500));
    // A request that changes nothing (a delete of what is not there) leaves the mark.
    const std::optional<quint32> now = model.snapshot().version.changeMark;
    EXPECT_FALSE(other.deleteFile("put.pex").isDone());
    count.listings = 0;
    idle(2 * DeviceModel::kProbeIntervalMs + 500);
    EXPECT_EQ(count.listings, 0);
    EXPECT_EQ(model.snapshot().version.changeMark, now);
}

// A device that gives no change mark is probed as before: found and lost, never listed again.
TEST_F(Model, ADeviceWithoutAChangeMarkIsNotListedAgain)
{
    std::atomic<int> listings{0};
    ScriptedDevice device([&](const ScriptedRequest& request) {
        if (request.op == devlink::Op::Dir) {
            ++listings;
            return ScriptedAnswer{scripted::listing("  128 sectors (524288 bytes free)\n")};
        }
        return ScriptedAnswer{scripted::version(0x114)};
    });
    ASSERT_TRUE(device.listening());
    model.refresh();
    ASSERT_TRUE(model.snapshot().listed());
    EXPECT_FALSE(model.snapshot().version.changeMark);
    model.setWatching(true);
    idle(2 * DeviceModel::kProbeIntervalMs + 500);
    EXPECT_GE(model.probesStarted(), 2);
    EXPECT_EQ(listings, 1);
}

// A send reads the device once (its version, then its files) and the app's
// file set once, however many files the app has.
TEST_F(Model, ASendReadsTheDeviceOnceAndTheAppsFilesOnce)
{
    ASSERT_TRUE(emu.start());
    const QString list = pcFile("Two.pfs", "Two.PEX\r\nTWO.PID\r\nthree.dat\r\n");
    pcFile("Two.PEX", "p");
    pcFile("TWO.PID", "i");
    pcFile("three.dat", "3");
    const std::optional<AppRecord> app = AppReader(QString()).read(list);
    ASSERT_TRUE(app);
    count.sessions = count.versions = count.listings = count.writes = 0;
    const quint64 parsed = fileSetReadCount();
    const SendAppOutcome outcome = sendApp(counted, *app, QString());
    EXPECT_TRUE(outcome.sent());
    EXPECT_EQ(count.versions, 1);
    EXPECT_EQ(count.listings, 1);
    EXPECT_EQ(count.writes, 3);
    EXPECT_EQ(fileSetReadCount() - parsed, 1u);
    EXPECT_EQ(deviceNames(), (QStringList{"two.pex", "two.pid", "three.dat"}));
}

// A session that cannot reach a device is no device, whatever kind of session it is.
TEST(Seam, ASessionThatFindsNoDeviceIsNoDevice)
{
    class Unplugged final : public DeviceSession {
    public:
        int open() override { return -1; }
        void close() override {}
        int version(VersionRecord&) override { return 0; }
        int listing(QByteArray&, int) override { return 0; }
        int read(const QByteArray&, QByteArray&, qint64) override { return 0; }
        int write(const QByteArray&, const QByteArray&) override { return 0; }
        int remove(const QByteArray&) override { return 0; }
        int start(const QByteArray&) override { return 0; }
        int setClock(int, int, int, int, int, int) override { return 0; }
    };
    const DeviceLink link(100, [](int) { return std::make_unique<Unplugged>(); });
    const DeviceSnapshot device = readDevice(link);
    EXPECT_FALSE(device.connected());
    EXPECT_TRUE(link.deleteFile("a.pex").isNoDevice());
    EXPECT_TRUE(link.deleteFile("a.pex").endsRun());
}
