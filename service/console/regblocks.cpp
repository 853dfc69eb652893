#include "regblocks.h"

#include <cstring>
#include <vector>

namespace svc {

namespace {

void show(const StatusSink& sb, int panel, const QString& text)
{
    if (sb)
        sb(panel, text);
}

bool blockValid(int b)
{
    return Registers.has(b);
}

} // namespace

// ---- request arithmetic -----------------------------------------------------------

void AlignBlockRequest(BlockRequest& req)
{
    int first = req.first, count = req.count;
    RegisterTable::alignToEven(first, count);
    req.first = first;
    req.count = uint8_t(count);
}

uint16_t BlockStartRegister(const BlockRequest& req)
{
    return Registers.startRegister(req.block, req.first);
}

uint16_t BlockRegisterCount(const BlockRequest& req)
{
    return Registers.registerCount(req.block, req.count);
}

int BlockImageOffset(int block, int firstElement)
{
    return Registers.imageOffset(block, firstElement);
}

bool BlockRequestFits(const BlockRequest& req)
{
    return Registers.fits(req.block, req.first, req.count) && BlockRegisterCount(req) <= modbusbox::MaxRegisters;
}

// ---- operations ---------------------------------------------------------------------

ControllerBlocks::ControllerBlocks(modbusbox* link, RetryQuestion retry) : m_link(link), m_retry(std::move(retry))
{
}

bool ControllerBlocks::askRetry(const QString& line1, const QString& line2) const
{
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
    const bool momentary = req.block == BlockMomentary || req.block == BlockExtra;
    for (;;) {
        const int address = link->slaveAddress;
        show(sb, 2, QStringLiteral("Чтение данных контроллера %1 (адреса %2-%3)")
                        .arg(address)
                        .arg(b.firstRegister)
                        .arg(b.firstRegister + 2 * req.count - 1));
        show(sb, 3, QStringLiteral("Обмен..."));
        ModbusResult r;
        const bool ok = link->ReadRegisters(start, n, r, req.copy);
        show(sb, 3, QString());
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
        show(sb, 2, r.errorText.isEmpty() ? modbusbox::ErrorText(r.code ? r.code : 21, 3) : r.errorText);
        const bool again = askRetry(QStringLiteral("Не выполнено чтение данных контроллера %1.").arg(address),
                                    QString());
        show(sb, 2, QString());
        if (!again) {
            if (out)
                *out = std::move(r);
            return false;
        }
    }
}

bool ControllerBlocks::readBlock(BlockRequest req, const StatusSink& sb)
{
    AlignBlockRequest(req);
    if (!BlockRequestFits(req))
        return false;
    ModbusResult r;
    if (!readBlockRegs(req, sb, &r))
        return false;
    const RegBlock& b = RegBlockTable[req.block];
    const int nBytes = b.size * req.count;
    std::vector<uint8_t> bytes(std::size_t(nBytes), 0);
    for (int i = 0; i < nBytes / 2 && i < int(r.regs.size()); ++i) {
        bytes[std::size_t(2 * i)] = uint8_t(r.regs[std::size_t(i)]);
        bytes[std::size_t(2 * i + 1)] = uint8_t(r.regs[std::size_t(i)] >> 8);
    }
    return m_image.write(BlockImageOffset(req.block, req.first), bytes.data(), nBytes);
}

bool ControllerBlocks::readArchive(const ArchiveRequest& req, const StatusSink& sb, ModbusResult* out)
{
    modbusbox* link = m_link;
    if (!link || !blockValid(req.block) || req.registers == 0)
        return false;
    const RegBlock& b = RegBlockTable[req.block];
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
    if (!link || !blockValid(w.block) || w.count == 0)
        return false;
    const RegBlock& b = RegBlockTable[w.block];
    BlockRequest span{w.block, w.first, w.count};
    const uint16_t start = BlockStartRegister(span);
    const uint16_t n = BlockRegisterCount(span);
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
