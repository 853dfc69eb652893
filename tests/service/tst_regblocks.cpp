// The service console's register blocks and data image against the simulated
// controller.
#include "boxcheck.h"
#include "archrec.h"
#include "comport.h"
#include "modbusbox.h"
#include "msgservice.h"
#include "question.h"
#include "regblocks.h"
#include "vaxsim.h"

#include <QtTest>
#include <cstring>
#include <limits>
#include <memory>

using namespace svc;

namespace {

// Collects what the block reader reports through its status callback: every message in the order
// it came, plus the latest text of each of four panels. A test can then check both what was shown
// along the way and what was left on screen at the end.
struct Panels {
    QStringList log;          // "panel:text" in order
    // Holds the last text sent to panels 0 to 3. A message for any other panel goes to the log
    // only.
    QString current[4];
    // The returned callback captures this, so the Panels object must outlive every call made
    // through the sink. Each test keeps it as a local that lives for the whole test.
    StatusSink sink()
    {
        return [this](int p, const QString& t) {
            log.append(QStringLiteral("%1:%2").arg(p).arg(t));
            // An out-of-range panel number is logged but never indexes current. This keeps a stray
            // panel number from writing outside the four-entry array.
            if (p >= 0 && p < 4)
                current[p] = t;
        };
    }
    // Matches an exact "panel:text" entry in the log. A message counts as seen even if a later
    // message replaced or cleared the panel, as happens after a successful read.
    bool saw(int p, const QString& t) const { return log.contains(QStringLiteral("%1:%2").arg(p).arg(t)); }
};

} // namespace

// Each test gets a fresh simulator, serial link and ControllerBlocks from init(). cleanup() takes
// them down again, so faults, request logs and ring setups never carry from one test to the next.
class TstRegblocks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tableAndArithmetic();
    void oddFirstElementAligned();
    void archiveStateBlock();
    void failedReadAnsweredNo();
    void failedReadRetriedThenRead();
    void momentaryBlocksNeverAsk_data();
    void momentaryBlocksNeverAsk();
    void clockWriteOnce();
    void settingsWriteAndRetryQuestion();
    void archiveRecordsIntoBuffer();
    void requestsBeyondRoomRefused();

private:
    std::unique_ptr<sim::ComplexSim> m_sim;
    std::unique_ptr<modbusbox> m_link;
    // ControllerBlocks is built with the raw pointer m_link.get(). It must therefore be released
    // before the link, which cleanup() does first.
    std::unique_ptr<ControllerBlocks> m_blocks;
};

void TstRegblocks::init()
{
    // The simulator is started before the port is opened, because the port is opened on the
    // simulator's device path.
    m_sim = std::make_unique<sim::ComplexSim>();
    QVERIFY(m_sim->start());
    // Counters standing: a value read can be compared with the simulator's.
    m_sim->setCountersRunning(false);
    m_link = std::make_unique<modbusbox>();
    // A null handle means the open failed. The QVERIFY on the next line stops the test there.
    m_link->handle = OpenComDevice(m_sim->devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
    QVERIFY(m_link->handle);
    m_link->baud = 19200;
    // Generous time-outs: the simulator's thread may be slow to answer on a
    // loaded machine, and only the silent cases wait the time-out out.
    m_link->replyTimeout = 1000;
    m_link->byteTimeout = 200;
    // The request counts the tests expect are taken with this setting. For example, a failed clock
    // write shows exactly one request.
    m_link->retries = 1;
    // Questions from ControllerBlocks go through AskMsg with both texts. Each test's
    // ScopedResponder answers them, and MessageService records them for history().
    m_blocks = std::make_unique<ControllerBlocks>(m_link.get(),
                                                  [](const QString& a, const QString& b) { return AskMsg(7, a, b); });
    // The history is cleared after setup, so a test's checks count only the questions its own
    // calls raised.
    MessageService::clearHistory();
}

void TstRegblocks::cleanup()
{
    // The order is fixed: blocks first (they use the link), then the port, then the link object,
    // and the simulator last.
    m_blocks.reset();
    // The checks let cleanup run whether or not init got as far as opening the port.
    if (m_link && m_link->handle)
        CloseComPort(m_link->handle);
    m_link.reset();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
}

void TstRegblocks::tableAndArithmetic()
{
    // The blocks tile the image without overlap and end at its size.
    int end = 0;
    // Each block must start where the previous one ends. After the loop, end is the sum of all
    // capacities, which must equal the image size of 1940 bytes.
    for (int b = 0; b < RegBlockCount; ++b) {
        QCOMPARE(int(RegBlockTable[b].offset), end);
        end += RegBlockTable[b].capacity;
    }
    QCOMPARE(end, 1940);
    QCOMPARE(DataImageSize, 1940);
    // An odd first element is moved down one and the count grows by one, so the requested element
    // is still covered. For block 12, element 3 with count 1 becomes elements 2 and 3: 4 registers
    // from 1104, landing at image byte 1388.
    BlockRequest r{12, 3, 1};
    AlignBlockRequest(r);
    QCOMPARE(r.first, 2);
    QCOMPARE(int(r.count), 2);
    QCOMPARE(int(BlockStartRegister(r)), 1104);
    QCOMPARE(int(BlockRegisterCount(r)), 4);
    QCOMPARE(BlockImageOffset(12, 2), 1388);
    // An even first element is left as it is, and so is the count.
    BlockRequest even{5, 4, 3};
    AlignBlockRequest(even);
    QCOMPARE(even.first, 4);
    QCOMPARE(int(even.count), 3);
    QCOMPARE(int(BlockStartRegister(BlockRequest{9, 5, 1})), 1010);
    // Block 10 accepts 48 elements but not 49. Block 11 refuses even 4.
    QVERIFY(BlockRequestFits(BlockRequest{10, 0, 48}));
    QVERIFY(!BlockRequestFits(BlockRequest{10, 0, 49}));
    QVERIFY(!BlockRequestFits(BlockRequest{11, 0, 4}));
    // The image takes nothing that does not fit, whatever the numbers.
    const char bytes[4] = {1, 2, 3, 4};
    // A write of 4 bytes at 1936 ends exactly at 1940 and is accepted, while one byte later is
    // refused. A length of INT_MAX and a negative offset are refused as well.
    QVERIFY(m_blocks->image().write(1936, bytes, 4));
    QVERIFY(!m_blocks->image().write(1937, bytes, 4));
    QVERIFY(!m_blocks->image().write(4, bytes, std::numeric_limits<int>::max()));
    QVERIFY(!m_blocks->image().write(-1, bytes, 1));
    // A read running past the end is cut to the 4 bytes that exist rather than refused.
    QCOMPARE(m_blocks->image().read(1936, 100), QByteArray(bytes, 4));
}

void TstRegblocks::oddFirstElementAligned()
{
    // Each element gets a distinct value, so an element copied to the wrong place would show.
    for (int e = 0; e < 5; ++e)
        m_sim->setModeElement(e, 0x11110000u * uint32_t(e + 1) + uint32_t(e));
    uint8_t* img = m_blocks->image().data();
    // Bytes 1380 to 1399 are block 12's five 4-byte elements. The fill shows which ones the read
    // overwrites.
    std::memset(img + 1380, 0xEE, 20);
    Panels p;
    // Element 3 alone is widened to elements 2 and 3. The log shows a single function-3 read of 4
    // registers from 1104.
    QVERIFY(m_blocks->readBlock(BlockRequest{12, 3, 1}, p.sink()));
    const auto log = m_sim->slave().requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(int(log[0].function), 3);
    QCOMPARE(int(log[0].address), 1104);
    QCOMPARE(int(log[0].count), 4);
    // Elements 2 and 3 land at bytes 1388..1395; the rest of the block is untouched.
    QCOMPARE(GetU32LE(img + 1388), m_sim->modeElement(2));
    QCOMPARE(GetU32LE(img + 1392), m_sim->modeElement(3));
    // Elements 0, 1 and 4 keep the fill. Only the two elements read are written.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(img + 1380), 8), QByteArray(8, '\xEE'));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(img + 1396), 4), QByteArray(4, '\xEE'));
    // Panel 2 names the read and panel 3 shows the exchange. After a successful read both are
    // cleared, as the check that follows shows.
    QVERIFY(p.saw(2, QStringLiteral("Чтение данных контроллера 1 (адреса 1100-1103)")));
    QVERIFY(p.saw(3, QStringLiteral("Обмен...")));
    QVERIFY(p.current[2].isEmpty() && p.current[3].isEmpty());
    QVERIFY(MessageService::history().empty());
}

void TstRegblocks::archiveStateBlock()
{
    // The hourly ring has 100 records, with the newest at index 41.
    m_sim->configureRing(sim::Archive::Hourly, 100, 41);
    const sim::RingState rs = m_sim->ringState(sim::Archive::Hourly);
    Panels p;
    // Block 5 holds the hourly archive state. The request log shows 7 registers read from 2000,
    // and the bytes land at image offset 968.
    QVERIFY(m_blocks->readBlock(BlockRequest{5, 0, 7}, p.sink()));
    const auto log = m_sim->slave().requestLog();
    QCOMPARE(int(log.last().address), 2000);
    QCOMPARE(int(log.last().count), 7);
    const ArchiveState st = ArchiveState::fromBytes(m_blocks->image().data() + 968);
    QCOMPARE(st.base, rs.base);
    QCOMPARE(int(st.recordSize), 14);
    QCOMPARE(int(st.recordCount), 100);
    QCOMPARE(int(st.lastIndex), 41);
    QCOMPARE(st.lastTime, rs.lastTime);
    QVERIFY(ValidateArchiveState(st, ArchHour).isEmpty());
    // With 100 records and the newest at 41, OldestIndex gives 42, the slot after the newest.
    QCOMPARE(int(OldestIndex(st)), 42);
}

void TstRegblocks::failedReadAnsweredNo()
{
    uint8_t* img = m_blocks->image().data();
    // Bytes 1400 to 1435 are block 13's nine elements. The fill shows that a failed read leaves
    // the image as it was.
    std::memset(img + 1400, 0x5A, 36);
    sim::SlaveFaults f;
    // A silent slave never answers, so each attempt waits out the reply time-out.
    f.silent = true;
    m_sim->slave().setFaults(f);
    Panels p;
    const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
    int asked = 0;
    QString panelAtQuestion;
    // The responder counts the questions and notes panel 2 at the moment of asking, then answers
    // No.
    ScopedResponder r([&](const MsgRequest&) {
        ++asked;
        panelAtQuestion = p.current[2];
        return int(QMessageBox::No);
    });
    QVERIFY(!m_blocks->readBlock(BlockRequest{13, 0, 9}, p.sink()));
    QCOMPARE(asked, 1);
    // While the question is open, panel 2 shows the link's error text for code 21 on function 3.
    // After No, panel 2 is cleared again.
    QCOMPARE(panelAtQuestion, modbusbox::ErrorText(21, 3));
    const auto h = MessageService::history();
    QCOMPARE(h.front().source, QStringLiteral("TFormQues"));
    QCOMPARE(h.front().text, QStringLiteral("Не выполнено чтение данных контроллера 1."));
    // The question's lines are an empty line, then the retry prompt.
    QCOMPARE(h.front().lines, (QStringList{QString(), QStringLiteral("Повторить попытку?")}));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(img + 1400), 36), QByteArray(36, '\x5A'));
    QVERIFY(p.current[2].isEmpty());
}

void TstRegblocks::failedReadRetriedThenRead()
{
    // Status word 0 gets a known value, so the retried read can be checked at image byte 1400.
    m_sim->setStatusWord(0, 0xCAFEBABEu);
    sim::SlaveFaults f;
    // The slave answers with exception 4 instead of staying silent.
    f.forcedException = 4;
    m_sim->slave().setFaults(f);
    Panels p;
    const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
    ScopedResponder r([&](const MsgRequest&) {
        m_sim->slave().clearFaults();   // the link comes back while the operator decides
        return int(QMessageBox::Yes);
    });
    // The Yes answer retries with the fault gone. The result is one question, two requests, and
    // the value in the image.
    QVERIFY(m_blocks->readBlock(BlockRequest{13, 0, 9}, p.sink()));
    QCOMPARE(int(MessageService::history().size()), 1);
    // The exception's text reached panel 2 before the question.
    QVERIFY(p.saw(2, modbusbox::ErrorText(4, 3)));
    QCOMPARE(GetU32LE(m_blocks->image().data() + 1400), 0xCAFEBABEu);
    QCOMPARE(m_sim->slave().requestCount(), 2);
}

void TstRegblocks::momentaryBlocksNeverAsk_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("count");
    // Blocks 9 and 15 fail without a question. The responder would answer Yes, so any question
    // would appear in the history.
    QTest::newRow("block 9") << 9 << 38;
    QTest::newRow("block 15") << 15 << 2;
}

void TstRegblocks::momentaryBlocksNeverAsk()
{
    QFETCH(int, block);
    QFETCH(int, count);
    sim::SlaveFaults f;
    f.silent = true;
    m_sim->slave().setFaults(f);
    Panels p;
    ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Yes); });
    QVERIFY(!m_blocks->readBlock(BlockRequest{uint8_t(block), 0, uint8_t(count)}, p.sink()));
    QVERIFY(MessageService::history().empty());
    // After the failure, panel 2 is left showing "НЕТ СВЯЗИ" instead of being cleared.
    QCOMPARE(p.current[2], QStringLiteral("НЕТ СВЯЗИ"));
    m_sim->slave().clearFaults();
    // The same read succeeds once the fault is cleared. For block 9, element 3 is a float at image
    // byte 1036 (1024 + 4 × 3).
    QVERIFY(m_blocks->readBlock(BlockRequest{uint8_t(block), 0, uint8_t(count)}, p.sink()));
    if (block == 9)
        QCOMPARE(GetF32LE(m_blocks->image().data() + 1024 + 4 * 3), m_sim->momentary(3));
}

void TstRegblocks::clockWriteOnce()
{
    // A time 5000 s ahead of the simulator's clock is placed at image byte 1436, element 0 of
    // block 14.
    const uint32_t t = m_sim->controllerTime() + 5000;
    PutU32LE(m_blocks->image().data() + 1436, t);
    Panels p;
    // Writing block 14, element 0 sends a single function-16 request of 2 registers to 1070.
    QVERIFY(m_blocks->writeBlock(14, 0, 1, p.sink()));
    auto log = m_sim->slave().requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(int(log[0].function), 16);
    QCOMPARE(int(log[0].address), 1070);
    QCOMPARE(int(log[0].count), 2);
    // Up to 2 s of difference between the written time and the read-back is allowed.
    QVERIFY(qAbs(qint64(m_sim->controllerTime()) - qint64(t)) <= 2);
    QVERIFY(p.saw(2, QStringLiteral("Запись в контроллер 1 (адреса 1070)")));
    // After a successful write, panel 2 keeps the "data written" text, unlike a read, which clears
    // its panel.
    QCOMPARE(p.current[2], QStringLiteral("Данные записаны в контроллер"));

    // A failed clock write is made once and never asks.
    sim::SlaveFaults f;
    f.silent = true;
    m_sim->slave().setFaults(f);
    // The log is cleared so the count below covers only the failed write.
    m_sim->slave().clearRequestLog();
    ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Yes); });
    QVERIFY(!m_blocks->writeBlock(14, 0, 1, p.sink()));
    QVERIFY(MessageService::history().empty());
    // Exactly one request and no question. Panel 2 showed error 21 on function 16 and was then
    // cleared.
    QCOMPARE(m_sim->slave().requestCount(), 1);
    QVERIFY(p.saw(2, modbusbox::ErrorText(21, 16)));
    QVERIFY(p.current[2].isEmpty());
}

void TstRegblocks::settingsWriteAndRetryQuestion()
{
    // Three settings are placed at image bytes 0, 4 and 8. Only elements 1 and 2 are written, so
    // setting 0 must not become 11.5.
    PutF32LE(m_blocks->image().data() + 0, 11.5f);
    PutF32LE(m_blocks->image().data() + 4, 0.55f);
    PutF32LE(m_blocks->image().data() + 8, 22.25f);
    Panels p;
    QVERIFY(m_blocks->writeBlock(0, 1, 2, p.sink()));
    QCOMPARE(m_sim->setting(1), 0.55f);
    QCOMPARE(m_sim->setting(2), 22.25f);
    QVERIFY(m_sim->setting(0) != 11.5f);
    QVERIFY(p.saw(2, QStringLiteral("Запись в контроллер 1 (адреса 1052-1055)")));
    const auto log = m_sim->slave().requestLog();
    // The request starts at register 1054 and covers 4 registers, two for each of the two elements
    // written.
    QCOMPARE(int(log.last().address), 1054);
    QCOMPARE(int(log.last().count), 4);

    sim::SlaveFaults f;
    // Every write from here on is answered with exception 3.
    f.forcedException = 3;
    m_sim->slave().setFaults(f);
    int asked = 0;
    const vaxtest::ExpectBoxes expected {{"Не выполнена запись в контроллер 1."}};
    // The responder answers Yes twice, then No. That makes three questions and three attempts at
    // the write.
    ScopedResponder r([&](const MsgRequest&) { return int(++asked < 3 ? QMessageBox::Yes : QMessageBox::No); });
    QVERIFY(!m_blocks->writeBlock(0, 0, 1, p.sink()));
    QCOMPARE(asked, 3);
    const auto h = MessageService::history();
    QCOMPARE(h.front().text, QStringLiteral("Не выполнена запись в контроллер 1."));
    QCOMPARE(h.front().lines.value(0), QStringLiteral("\"  \"."));
    // The 1 is the successful write above, since the log was not cleared. The 3 are the initial
    // attempt plus two retries.
    QCOMPARE(m_sim->slave().requestCount(), 1 + 3);
    QVERIFY(p.saw(2, modbusbox::ErrorText(3, 16)));
}

void TstRegblocks::archiveRecordsIntoBuffer()
{
    // The tag ring has 30 records, with the newest at index 29.
    m_sim->configureRing(sim::Archive::Tags, 30, 29);
    Panels p;
    // Block 18 holds the tags archive state, placed at image offset 1702.
    QVERIFY(m_blocks->readBlock(BlockRequest{18, 0, 7}, p.sink()));
    const ArchiveState st = ArchiveState::fromBytes(m_blocks->image().data() + 1702);
    QVERIFY(ValidateArchiveState(st, ArchTag).isEmpty());
    const int n = Archives[ArchTag].recordsPerRequest;
    // The 224-byte record buffer from 1716 is filled first, so every record compared below must
    // have come from the read.
    std::memset(m_blocks->image().data() + 1716, 0x77, 224);
    // Each 32-byte tag record takes 16 registers. Starting at record 3's address, record 3 + i
    // lands at 1716 + 32 × i with a good CRC.
    QVERIFY(m_blocks->readArchive(ArchiveRequest{19, RecordAddress(st, 3), uint16_t(n * 16)}, p.sink()));
    QVERIFY(p.saw(2, QStringLiteral("Чтение архива контроллера 1 ")));
    for (int i = 0; i < n; ++i) {
        const QByteArray rec(reinterpret_cast<const char*>(m_blocks->image().data() + 1716 + 32 * i), 32);
        QCOMPARE(rec, m_sim->record(sim::Archive::Tags, 3 + i));
        QVERIFY(RecordCrcOk(rec));
    }

    // Link lost: the question is asked, "Нет" ends the read with false.
    sim::SlaveFaults f;
    f.silent = true;
    m_sim->slave().setFaults(f);
    const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
    ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::No); });
    // A failed archive read asks the same question as a block read. Its first line names the data
    // being read.
    QVERIFY(!m_blocks->readArchive(ArchiveRequest{19, RecordAddress(st, 0), 16}, p.sink()));
    const auto h = MessageService::history();
    QCOMPARE(int(h.size()), 1);
    QCOMPARE(h.front().lines.value(0), QStringLiteral(" Значения измеряемых величин"));
    QCOMPARE(h.front().lines.value(1), QStringLiteral("Повторить попытку?"));
}

void TstRegblocks::requestsBeyondRoomRefused()
{
    Panels p;
    ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Yes); });
    // 120 registers = 240 bytes do not fit the hourly buffer (238 bytes).
    QVERIFY(!m_blocks->readArchive(ArchiveRequest{3, 0, 120}, p.sink()));
    // Block 11 refuses 4 elements, as tableAndArithmetic showed.
    QVERIFY(!m_blocks->readBlock(BlockRequest{11, 0, 4}, p.sink()));
    // A negative first element is refused.
    QVERIFY(!m_blocks->readBlock(BlockRequest{12, -3, 2}, p.sink()));
    // A block number the table does not take is refused.
    QVERIFY(!m_blocks->readBlock(BlockRequest{25, 0, 1}, p.sink()));
    // Elements 2 and 3 of block 0 are refused, though elements 1 and 2 were written in
    // settingsWriteAndRetryQuestion.
    QVERIFY(!m_blocks->writeBlock(0, 2, 2, p.sink()));
    // Every request was refused before anything reached the link. The responder would answer Yes,
    // yet nothing was asked.
    QCOMPARE(m_sim->slave().requestCount(), 0);
    QVERIFY(MessageService::history().empty());
}

QTEST_MAIN(TstRegblocks)
#include "tst_regblocks.moc"
