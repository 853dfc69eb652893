#pragma once
// Momentary data of the service console, without widgets: the contract day,
// the texts of the momentary values with the contract-day sums, and the
// poller that reads blocks 9 and 15 of the console's controller once a second.
//
// The contract day runs from ContractHour:00:00 of one day to the same hour of
// the next, in the PC's local time (the console's clock). The momentary-data
// window polls while its polling flag is on; every failed read shows "НЕТ
// СВЯЗИ" in the main status bar (the block operations do that) and the
// polling goes on. The window closes for the new contract day as soon as the
// time passes the day's end, whether it polls or not.
#include "regblocks.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

namespace svc {

class ConsoleController;

// PeriodStart and PeriodEnd: today at contractHour:00:00, a day earlier when
// the time is earlier than that hour; the end one day later.
struct ContractDay {
    QDateTime start;
    QDateTime end;
};
ContractDay ContractPeriod(const QDateTime& now, int contractHour);
// "yyyy-MM-dd hh:mm:ss", the order in which the archive tables keep times.
QString TableTimeText(const QDateTime& t);

// The contract-day sums of the hourly table (ContractGasSum,
// ContractOdorantSum, ContractRatio) and the rows they leave out.
struct ContractSums {
    float gas = 0;       // ContractGasSum
    float odorant = 0;   // ContractOdorantSum
    float ratio = 0;     // ContractRatio: odorant / gas when gas > 0, else 0
    int leftOut = 0;     // rows whose checksum failed
};
ContractSums MakeContractSums(double gas, double odorant, int leftOut);

// What the window shows of blocks 9 and 15 and the sums.
struct MomentaryShown {
    std::array<QString, 38> p;   // p1..p38 (index 0..37)
    bool workLevelShown = true;  // p31 with its caption and unit
    QString vContr, mContr, cContr;
    float ratio = 0;             // ContractRatio with the current hour
};
// ShowValues: block 9's 38 elements as they lie in the data image (little
// endian 32-bit), the sums of the contract day.
MomentaryShown MomentaryTexts(const uint8_t* block9, const ContractSums& sums, bool workLevelShown);
// p421 / p422: block 15's element as a number when shown, else "".
QString StorageText(const uint8_t* block15, int element, bool shown);
// "  Запросов =  %d.    Ответов =  %d.".
QString CounterText(int requests, int answers);
// The flag letters of a status word: bit b gives "A" + b, or "_" (26 characters).
QString FlagLetters(uint32_t word);

// Reads blocks 9 and 15 through the console once a second while polling is
// on and hands their values on; counts the requests and answers of the
// momentary reads (each read is a request, each one that succeeds an answer);
// tells when the contract day is over. Lives on the GUI thread as long as the
// window; its reads run on the console's status thread, and the next tick
// comes a second after the reads of the last one have ended.
class MomentaryPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1000;

    // dayEnd: PeriodEnd of the shown day.
    MomentaryPoller(ConsoleController& console, QDateTime dayEnd, QObject* parent = nullptr);

    // Starts the timers (polling on, counters 0).
    void start();
    bool polling() const { return m_polling; }
    // "Остановить опрос" / "Продолжить опрос".
    void togglePolling();
    void resetCounters();
    int requests() const { return m_requests; }
    int answers() const { return m_answers; }
    // One tick of Timer1: both reads are asked for; the tick ends when they
    // have been made.
    void tick();
    bool inTick() const { return m_inTick; }
    // True once the time has passed the day's end.
    bool dayOver() const;

signals:
    // Block 9 was read: its 38 elements as they lie in the controller's data
    // image (the window shows them and the counters).
    void block9Read(const QByteArray& block9);
    // Block 15 was read: its 2 elements.
    void block15Read(const QByteArray& block15);
    // A tick has read both blocks (block9: block 9 was read).
    void ticked(bool block9);
    // The contract day is over: the window closes and opens for the new day.
    void contractDayOver();

private:
    struct Reads;
    void checkDay();
    void tickDone(const Reads& r);

    ConsoleController& m_console;
    QDateTime m_dayEnd;
    QTimer m_timer;      // Timer1: one shot, restarted after each tick
    QTimer m_dayTimer;   // the end of the contract day, polling or not
    bool m_polling = false;
    bool m_inTick = false;
    bool m_dayOverSent = false;
    int m_requests = 0;
    int m_answers = 0;
};

} // namespace svc
