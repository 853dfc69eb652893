/*
 * Implements the data image and the block operations of ControllerBlocks. The image is a
 * mutex-guarded byte array: read() clips a request to its end, while write() refuses anything that
 * does not fit whole. The request arithmetic maps element numbers of a block to holding registers
 * and to image offsets through RegBlockTable. A block read aligns and checks the request,
 * exchanges registers in a retry loop, then unpacks each register low byte first into the image. A
 * block write packs image bytes back into registers the same way, and an archive read copies
 * record bytes straight into a block's buffer.
 */
#include "regblocks.h"

#include <cstring>
#include <vector>

namespace svc {

namespace {

// An empty sink is skipped, so every operation also runs without a status bar.
void show(const StatusSink& sb, int panel, const QString& text)
{
    if (sb)
        sb(panel, text);
}

// Every RegBlockTable lookup below is guarded by this check, since block numbers arrive as plain
// integers.
bool blockValid(int b)
{
    return b >= 0 && b < RegBlockCount;
}

} // namespace

// ---- data image -------------------------------------------------------------

void DataImage::clear()
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_bytes.fill(0);
}

QByteArray DataImage::read(int offset, int n) const
{
    // A negative offset, a non-positive count or an offset at or past the end gives an empty
    // array. Otherwise n is clipped, e.g. offset 1930 with n 20 gives 10 bytes.
    if (offset < 0 || n <= 0 || offset >= DataImageSize)
        return QByteArray();
    n = std::min(n, DataImageSize - offset);
    std::lock_guard<std::mutex> g(m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_bytes.data() + offset), n);
}

bool DataImage::write(int offset, const void* src, int n)
{
    // The last test is written as n > size - offset so it cannot overflow. A zero-length write at
    // offset DataImageSize passes and copies nothing.
    if (offset < 0 || n < 0 || !src || offset > DataImageSize || n > DataImageSize - offset)
        return false;
    std::lock_guard<std::mutex> g(m_mutex);
    std::memcpy(m_bytes.data() + offset, src, std::size_t(n));
    return true;
}

QByteArray DataImage::block(int blockNumber) const
{
    if (!blockValid(blockNumber))
        return QByteArray();
    // The result is the block's reserved room, not count * size: block 10 lists 96 elements of 4
    // bytes but yields 192 bytes.
    const RegBlock& b = RegBlockTable[blockNumber];
    return read(b.offset, b.capacity);
}

uint8_t* DataImage::blockData(int blockNumber)
{
    if (!blockValid(blockNumber))
        return nullptr;
    // No lock is taken here; the caller is expected to hold mutex() while using the pointer.
    return m_bytes.data() + RegBlockTable[blockNumber].offset;
}

// ---- request arithmetic -----------------------------------------------------------

void AlignBlockRequest(BlockRequest& req)
{
    // Example: first 3, count 2 becomes first 2, count 3, covering the same elements plus the one
    // before. A count of 255 wraps to 0, which BlockRequestFits then refuses.
    if (req.first % 2 != 0) {
        req.first -= 1;
        req.count = uint8_t(req.count + 1);
    }
}

uint16_t BlockStartRegister(const BlockRequest& req)
{
    if (!blockValid(req.block))
        return 0;
    const RegBlock& b = RegBlockTable[req.block];
    // Example: block 12 (size 4, register 1100) with first 2 starts at 1100 + 4 * 2 / 2 = 1104, as
    // each 4-byte element takes two registers.
    return uint16_t(b.firstRegister + b.size * req.first / 2);
}

uint16_t BlockRegisterCount(const BlockRequest& req)
{
    if (!blockValid(req.block))
        return 0;
    // Example: three elements of block 0 are 4 * 3 / 2 = 6 registers.
    return uint16_t(RegBlockTable[req.block].size * req.count / 2);
}

int BlockImageOffset(int block, int firstElement)
{
    // -1 for a bad block, which DataImage::write refuses as a negative offset.
    if (!blockValid(block))
        return -1;
    const RegBlock& b = RegBlockTable[block];
    return b.offset + b.size * firstElement;
}

bool BlockRequestFits(const BlockRequest& req)
{
    if (!blockValid(req.block) || req.first < 0 || req.count == 0)
        return false;
    const RegBlock& b = RegBlockTable[req.block];
    // Computed in 64 bits so a large first cannot overflow. Block 0 with first 0 and count 3 ends
    // at 12, filling its 12 bytes; count 4 would end at 16 and is refused.
    const int64_t end = int64_t(b.size) * (int64_t(req.first) + req.count);
    return end <= b.capacity && BlockRegisterCount(req) <= modbusbox::MaxRegisters;
}

// ---- operations ---------------------------------------------------------------------

ControllerBlocks::ControllerBlocks(modbusbox* link, RetryQuestion retry) : m_link(link), m_retry(std::move(retry))
{
}

bool ControllerBlocks::askRetry(const QString& line1, const QString& line2) const
{
    // Without a retry question the answer is "no", so one failure ends the operation.
    return m_retry && m_retry(line1, line2);
}

bool ControllerBlocks::readBlockRegs(const BlockRequest& req, const StatusSink& sb, ModbusResult* out)
{
    modbusbox* link = m_link;
    if (!link || !BlockRequestFits(req))
        return false;
    const RegBlock& b = RegBlockTable[req.block];
    const uint16_t start = BlockStartRegister(req);
    const uint16_t n = BlockRegisterCount(req);
    // Blocks 9 and 15 are polled for display, so a failure reports "НЕТ СВЯЗИ" and returns without
    // asking.
    const bool momentary = req.block == BlockMomentary || req.block == BlockExtra;
    for (;;) {
        const int address = link->slaveAddress;
        // The address range shown starts at the block's first register, not at the request's start
        // register.
        show(sb, 2, QStringLiteral("Чтение данных контроллера %1 (адреса %2-%3)")
                        .arg(address)
                        .arg(b.firstRegister)
                        .arg(b.firstRegister + 2 * req.count - 1));
        show(sb, 3, QStringLiteral("Обмен..."));
        ModbusResult r;
        // req.copy is passed through so text blocks arrive as raw byte pairs.
        const bool ok = link->ReadRegisters(start, n, r, req.copy);
        show(sb, 3, QString());
        // A reply with fewer than n registers counts as a failure, so the unpacking in readBlock
        // never runs short.
        if (ok && int(r.regs.size()) >= n) {
            show(sb, 2, QString());
            show(sb, 1, QString());
            if (out)
                *out = std::move(r);
            return true;
        }
        if (momentary) {
            show(sb, 2, QStringLiteral("НЕТ СВЯЗИ"));
            show(sb, 1, QString());
            if (out)
                *out = std::move(r);
            return false;
        }
        // Without a text from the link, the link's own error text is used for the reply code, or
        // for a fixed default code when the code is 0.
        show(sb, 2, r.errorText.isEmpty() ? modbusbox::ErrorText(r.code ? r.code : 21, 3) : r.errorText);
        const bool again = askRetry(QStringLiteral("Не выполнено чтение данных контроллера %1.").arg(address),
                                    QString());
        show(sb, 2, QString());
        if (!again) {
            // The failed result still goes to *out, so the caller can inspect the code and text.
            if (out)
                *out = std::move(r);
            return false;
        }
    }
}

bool ControllerBlocks::readBlock(BlockRequest req, const StatusSink& sb)
{
    // Alignment comes before the fit check, so the widened request is the one checked, read and
    // stored.
    AlignBlockRequest(req);
    if (!BlockRequestFits(req))
        return false;
    ModbusResult r;
    if (!readBlockRegs(req, sb, &r))
        return false;
    const RegBlock& b = RegBlockTable[req.block];
    const int nBytes = b.size * req.count;
    // nBytes equals 2 * n, since n = size * count / 2 and size is 2 or 4.
    std::vector<uint8_t> bytes(std::size_t(nBytes), 0);
    for (int i = 0; i < nBytes / 2 && i < int(r.regs.size()); ++i) {
        // Each register goes in low byte first, e.g. 0x1234 becomes 0x34, 0x12. writeBlockRegs
        // packs it back the same way.
        bytes[std::size_t(2 * i)] = uint8_t(r.regs[std::size_t(i)]);
        bytes[std::size_t(2 * i + 1)] = uint8_t(r.regs[std::size_t(i)] >> 8);
    }
    // The image is touched only after a complete reply, so a failed read leaves it unchanged.
    return m_image.write(BlockImageOffset(req.block, req.first), bytes.data(), nBytes);
}

bool ControllerBlocks::readArchive(const ArchiveRequest& req, const StatusSink& sb, ModbusResult* out)
{
    modbusbox* link = m_link;
    if (!link || !blockValid(req.block) || req.registers == 0)
        return false;
    const RegBlock& b = RegBlockTable[req.block];
    // The data bytes must fit the block's room, e.g. at most 120 registers into the 240-byte
    // buffer of block 1.
    const int nBytes = 2 * int(req.registers);
    if (nBytes > b.capacity || req.registers > modbusbox::MaxRegisters)
        return false;
    for (;;) {
        const int address = link->slaveAddress;
        show(sb, 2, QStringLiteral("Чтение архива контроллера %1 ").arg(address));
        show(sb, 3, QStringLiteral("Обмен..."));
        ModbusResult r;
        const bool ok = link->ReadRecord(req.address, req.registers, r);
        show(sb, 3, QString());
        // Record bytes are copied as delivered, starting at element 0 of the block, without
        // register unpacking.
        if (ok && r.data.size() >= nBytes) {
            show(sb, 2, QString());
            m_image.write(b.offset, r.data.constData(), nBytes);
            if (out)
                *out = std::move(r);
            return true;
        }
        show(sb, 2, r.errorText.isEmpty() ? modbusbox::ErrorText(r.code ? r.code : 29, 20) : r.errorText);
        const bool again = askRetry(QStringLiteral("Не выполнено чтение данных контроллера %1.").arg(address),
                                    QStringLiteral(" Значения измеряемых величин"));
        show(sb, 2, QString());
        if (!again) {
            if (out)
                *out = std::move(r);
            return false;
        }
    }
}

bool ControllerBlocks::writeBlockRegs(const BlockWrite& w, const StatusSink& sb)
{
    modbusbox* link = m_link;
    // This path does not call BlockRequestFits; the only bounds are the register count and the
    // byte length below.
    if (!link || !blockValid(w.block) || w.count == 0)
        return false;
    const RegBlock& b = RegBlockTable[w.block];
    BlockRequest span{w.block, w.first, w.count};
    const uint16_t start = BlockStartRegister(span);
    const uint16_t n = BlockRegisterCount(span);
    // 123 is the Modbus limit of registers in one multiple-register write. Fewer than 2 * n bytes
    // is refused, so the packing never reads past w.bytes.
    if (n == 0 || n > 123 || w.bytes.size() < 2 * n)
        return false;
    std::vector<uint16_t> values(n);
    const auto* p = reinterpret_cast<const uint8_t*>(w.bytes.constData());
    for (int i = 0; i < n; ++i)
        values[std::size_t(i)] = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
    for (;;) {
        const int address = link->slaveAddress;
        if (w.count > 1)
            show(sb, 2, QStringLiteral("Запись в контроллер %1 (адреса %2-%3)")
                            .arg(address)
                            .arg(b.firstRegister)
                            .arg(b.firstRegister + 2 * w.count - 1));
        else
            show(sb, 2, QStringLiteral("Запись в контроллер %1 (адреса %2)").arg(address).arg(b.firstRegister + w.first));
        show(sb, 3, QStringLiteral("Обмен..."));
        ModbusResult r;
        const bool ok = link->WriteRegisters(start, n, values.data(), r);
        show(sb, 3, QString());
        if (ok) {
            show(sb, 2, QStringLiteral("Данные записаны в контроллер"));
            return true;
        }
        show(sb, 2, r.errorText.isEmpty() ? modbusbox::ErrorText(r.code ? r.code : 21, 16) : r.errorText);
        // The clock write is made once: on failure the message is cleared and no question is
        // asked.
        if (w.block == BlockClock) {
            show(sb, 2, QString());
            return false;
        }
        const bool again = askRetry(QStringLiteral("Не выполнена запись в контроллер %1.").arg(address),
                                    QStringLiteral("\"  \"."));
        show(sb, 2, QString());
        if (!again)
            return false;
    }
}

bool ControllerBlocks::writeBlock(uint8_t block, uint8_t first, uint8_t count, const StatusSink& sb)
{
    BlockRequest span{block, first, count};
    // The fit check ensures the image read below returns all size * count bytes unclipped.
    if (!BlockRequestFits(span))
        return false;
    const RegBlock& b = RegBlockTable[block];
    BlockWrite w;
    w.block = block;
    w.first = first;
    w.count = count;
    w.bytes = m_image.read(BlockImageOffset(block, first), b.size * count);
    return writeBlockRegs(w, sb);
}

} // namespace svc
