#pragma once
// The register blocks and the data image of the odorization-complex
// controller, as the service console reads and writes them.
//
// The controller's holding registers are addressed through a table of twenty
// numbered blocks; each names a run of registers and a place in the console's
// copy of the controller data (the data image, 1940 bytes). Element e of a
// block lies at registers firstRegister + size * e / 2 onwards and at image
// offset + size * e. The image holds register contents as the link delivers
// them: each register as a little-endian 16-bit value (a 32-bit element: low
// half in the first register), or, for a raw read, its two bytes in the order
// they came.
//
// A ControllerBlocks object is one session's view of the controller: its link,
// its data image and the block operations over them. The console controller
// owns one; the operations run on the thread that owns the link (the
// console's status thread, in its jobs), one at a time. They report on the
// caller's status bar (panels 1, 2, 3), and a failed exchange asks
// "Повторить попытку?" through the retry question the owner gives, until it
// is answered "Нет" — except the momentary values (blocks 9 and 15: "НЕТ
// СВЯЗИ", no question) and the clock write (block 14: made once). The question
// may take its time: the operation waits for the answer (the window that
// shows the question stays live meanwhile). Without a retry question a failed
// exchange is not repeated. A failed read leaves the image as it was. Nothing
// is ever copied beyond a block's room in the image: requests that would are
// refused before any exchange.
#include "modbusbox.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace svc {

struct RegBlock {
    uint8_t count;           // elements in the controller's register map
    uint8_t size;            // bytes per element: 2 or 4
    uint8_t flag;            // 1 for blocks 0, 1, 12, 13, 14, 15
    uint16_t firstRegister;  // holding register of element 0
    uint16_t offset;         // place of element 0 in the data image
    uint16_t capacity;       // bytes reserved there
};

inline constexpr int RegBlockCount = 20;
inline constexpr int DataImageSize = 1940;

inline constexpr RegBlock RegBlockTable[RegBlockCount] = {
    {3, 4, 1, 1052, 0, 12},       //  0 operating settings
    {20, 2, 1, 4, 12, 240},       //  1 buffer: 20 diagnostics records
    {12, 2, 0, 4, 252, 240},      //  2 buffer: 12 interventions records
    {17, 2, 0, 4, 492, 238},      //  3 buffer: 17 hourly records
    {17, 2, 0, 4, 730, 238},      //  4 buffer: 17 daily records
    {7, 2, 0, 2000, 968, 14},     //  5 hourly archive state
    {7, 2, 0, 2007, 982, 14},     //  6 daily archive state
    {7, 2, 0, 2021, 996, 14},     //  7 diagnostics archive state
    {7, 2, 0, 2014, 1010, 14},    //  8 interventions archive state
    {38, 4, 0, 1000, 1024, 152},  //  9 momentary values
    {96, 4, 0, 1536, 1176, 192},  // 10 identification texts (48 elements fit)
    {9, 4, 0, 1664, 1368, 12},    // 11 program version data (3 elements fit)
    {5, 4, 1, 1100, 1380, 20},    // 12 operating mode and heater
    {9, 4, 1, 1058, 1400, 36},    // 13 status block
    {1, 4, 1, 1070, 1436, 4},     // 14 controller clock
    {2, 4, 1, 1082, 1440, 8},     // 15 two further momentary values
    {7, 2, 0, 2042, 1448, 14},    // 16 sessions archive state
    {15, 2, 0, 4, 1462, 240},     // 17 buffer: 15 session records
    {7, 2, 0, 2035, 1702, 14},    // 18 tags archive state
    {7, 2, 0, 4, 1716, 224},      // 19 buffer: 7 tag records
};

enum : int {
    BlockSettings = 0,
    BlockAlaBuf = 1,
    BlockAudBuf = 2,
    BlockHourBuf = 3,
    BlockDayBuf = 4,
    BlockHourState = 5,
    BlockDayState = 6,
    BlockAlaState = 7,
    BlockAudState = 8,
    BlockMomentary = 9,
    BlockIdent = 10,
    BlockVersion = 11,
    BlockMode = 12,
    BlockStatus = 13,
    BlockClock = 14,
    BlockExtra = 15,
    BlockSessState = 16,
    BlockSessBuf = 17,
    BlockTagState = 18,
    BlockTagBuf = 19,
};

// The console's copy of the controller data. A mutex guards the copies made by
// read()/write()/block operations, so the thread that shows the data takes a
// consistent snapshot with read() while the operations run on another;
// data() and blockData() are for code that holds mutex().
class DataImage {
public:
    DataImage() { clear(); }
    void clear();
    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    // Bytes [offset, offset + n) (clipped to the image).
    QByteArray read(int offset, int n) const;
    // Copies n bytes to offset; false (and nothing copied) when they do not fit.
    bool write(int offset, const void* src, int n);
    // The block's whole room in the image.
    QByteArray block(int blockNumber) const;
    uint8_t* blockData(int blockNumber);
    std::mutex& mutex() const { return m_mutex; }

private:
    mutable std::mutex m_mutex;
    std::array<uint8_t, DataImageSize> m_bytes;
};

// Status bar of the caller: panel 1, 2 or 3 gets a text (empty = clear); the
// sink repaints the bar itself. An empty sink shows nothing.
using StatusSink = std::function<void(int panel, const QString& text)>;

struct BlockRequest {
    uint8_t block = 0;
    int32_t first = 0;      // first element
    uint8_t count = 0;      // element count
    modbusbox::Copy copy = modbusbox::Copy::Default;   // raw byte pairs for texts
};

struct BlockWrite {
    uint8_t block = 0;
    uint8_t first = 0;
    uint8_t count = 0;
    QByteArray bytes;       // count * size element bytes, as they lie in the image
};

struct ArchiveRequest {
    uint8_t block = 0;          // block whose buffer receives the records
    uint32_t address = 0;       // record address in 16-bit words
    uint16_t registers = 0;     // register count
};

// An odd first element is lowered by 1 and the count raised by 1.
void AlignBlockRequest(BlockRequest& req);
// Registers a request covers: start = firstRegister + size * first / 2,
// count = size * count / 2; image offset = offset + size * first.
uint16_t BlockStartRegister(const BlockRequest& req);
uint16_t BlockRegisterCount(const BlockRequest& req);
int BlockImageOffset(int block, int firstElement);
// True when the request's elements fit the block's room in the image.
bool BlockRequestFits(const BlockRequest& req);

class ControllerBlocks {
public:
    // Asks "Повторить попытку?" under two lines (the program's message dialog,
    // kind 7) and waits for the answer; true on "Да".
    using RetryQuestion = std::function<bool(const QString& line1, const QString& line2)>;

    explicit ControllerBlocks(modbusbox* link = nullptr, RetryQuestion retry = {});
    ControllerBlocks(const ControllerBlocks&) = delete;
    ControllerBlocks& operator=(const ControllerBlocks&) = delete;

    // The link the operations use; none: every operation fails at once.
    modbusbox* link() const { return m_link; }
    void setLink(modbusbox* link) { m_link = link; }
    void setRetryQuestion(RetryQuestion retry) { m_retry = std::move(retry); }

    DataImage& image() { return m_image; }
    const DataImage& image() const { return m_image; }

    // Reads a block into the image (aligned first). False when the operator
    // gave up, the request did not fit, or there is no link; the image is
    // then unchanged.
    bool readBlock(BlockRequest req, const StatusSink& sb);
    // The exchange of readBlock with status texts and the retry question; the
    // registers read are put in *out.
    bool readBlockRegs(const BlockRequest& req, const StatusSink& sb, ModbusResult* out = nullptr);
    // Reads archive records (function 20) and copies the 2 x registers data
    // bytes into the buffer of req.block. A request larger than that buffer is
    // refused.
    bool readArchive(const ArchiveRequest& req, const StatusSink& sb, ModbusResult* out = nullptr);
    // Writes count elements from the image, starting at element first.
    bool writeBlock(uint8_t block, uint8_t first, uint8_t count, const StatusSink& sb);
    bool writeBlockRegs(const BlockWrite& w, const StatusSink& sb);

private:
    bool askRetry(const QString& line1, const QString& line2) const;

    modbusbox* m_link = nullptr;
    RetryQuestion m_retry;
    DataImage m_image;
};

} // namespace svc
