// The configurator's reply parsers on any controller reply or file text, and
// its settings file "mc_odor_cnf.ini" on any bytes.
//
// Input: one byte (bits 0-1: key length 1..4 - 1; bit 2: the rest is a
// configuration-file text, else the session's last reply; bit 3: not
// used; bit 4: a letter field may be a digit; bit 5: the rest is the
// program's settings file instead, read as the program reads it at its
// start and written back as it writes it), the key, then the reply or text.
// The parsers work in a session without windows, whose gate answers every
// box at once.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: conf::ParseIntField conf::ParseSignedIntField conf::ParseFloatField
// reach: conf::ParseLetterField conf::ParseTextField conf::GetReplyLine conf::TextToInt
// reach: conf::TextToFloat conf::LoadProgramSettings conf::SaveProgramSettings
#include "confgate.h"
#include "fuzzutil.h"
#include "parsers.h"
#include "progsettings.h"
#include "session.h"
#include "transport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace conf;

namespace {

Session& session()
{
    static AnsweringGate gate;
    static Session s;
    s.gate = &gate;
    return s;
}

// The settings file: what is read holds the dialog's ranges, and once
// written back it reads the same.
void settingsFile(const QByteArray& bytes)
{
    static Session s;
    s.program.path = tempPath(QStringLiteral("mc_odor_cnf.ini"));
    // The ports the program found (ListComPorts: "None" first).
    s.link.ComPorts = {0, 1, 2, 4, 7};
    s.link.ComPortIndex = 0;
    writeFile(s.program.path, bytes);
    LoadProgramSettings(s);
    const int delay = s.program.DelayReq, typeMes = s.program.TypeMes, doCheck = s.program.DoCheck;
    check(delay >= kMinDelayReq && delay <= kMaxDelayReq);
    check(doCheck == 0 || doCheck == 1);
    const int port = ChosenPortNumber(s);
    check(port == 0 || std::find(s.link.ComPorts.begin(), s.link.ComPorts.end(), port) != s.link.ComPorts.end());
    SaveProgramSettings(s);
    s.link.ComPortIndex = 0;
    s.program.DelayReq = -1;
    s.program.TypeMes = -1;
    s.program.DoCheck = -1;
    LoadProgramSettings(s);
    check(s.program.DelayReq == delay && s.program.TypeMes == typeMes && s.program.DoCheck == doCheck);
    check(ChosenPortNumber(s) == port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session& session = ::session();
    if (size < 1)
        return 0;
    if (data[0] & 32) {
        settingsFile(bytesOf(data + 1, size - 1));
        return 0;
    }
    const size_t keyLength = (data[0] & 3u) + 1;
    if (size < 1 + keyLength)
        return 0;
    const bool fileText = data[0] & 4;
    const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string rest(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);
    std::string text;
    if (fileText) {
        text = rest.empty() ? std::string("\r\n") : rest;
    } else {
        ClearReply(session);
        session.exchange.reply = QByteArray(rest.data(), qsizetype(std::min<size_t>(rest.size(), kMaxReply)));
    }
    const ParseSource src = fileText ? FileSource(text, session.gate) : ReplySource(session);

    int i = 12345;
    if (ParseIntField(key, i, src))
        check(i != INT32_MIN);
    else
        check(i == 12345);

    double d = 0.5;
    int decimals = -2;
    if (ParseFloatField(key, d, src, &decimals))
        check(std::isfinite(d));
    else
        check(d == 0.5);
    check(decimals >= -1);
    check(!fileText || decimals == -1);

    char c = 'x';
    if (ParseLetterField(key, c, src, data[0] & 16))
        check(!(c >= '0' && c <= '9'));

    int s = 777;
    bool plus = false, minus = false;
    if (ParseSignedIntField(key, s, plus, minus, src))
        check(!(plus && minus) && s != INT32_MIN);

    if (fileText) {
        check(!ReplyContains(key, src));
    } else {
        const std::string_view reply = ReplyText(session);
        std::string field;
        const int n = ParseTextField(key, field, reply);
        check(n == int(field.size()));
        check(field.find('*') == std::string::npos);
        const int at = FindInReply(key, reply);
        check(at >= -1 && at < int(reply.size()));
        if (at >= 0)
            check(reply.substr(size_t(at), key.size()) == key);
        check(ReplyContains(key, src) == (at >= 0));
        // The line runs from the key to the first CR, LF or ESC: it holds
        // none of them, and it begins with the key up to the first of them
        // (the program's keys hold none; a key that does is cut there).
        const std::string line = GetReplyLine(key, reply);
        check(line.find_first_of("\r\n\x1b") == std::string::npos);
        if (at >= 0) {
            const std::string keyPart = key.substr(0, key.find_first_of("\r\n\x1b"));
            check(line.size() >= keyPart.size() && line.compare(0, keyPart.size(), keyPart) == 0);
        } else {
            check(line.empty());
        }
    }

    const std::string zeroEnded = rest.substr(0, rest.find('\0'));
    int scanned = 0;
    if (ScanInt(zeroEnded.c_str(), scanned))
        check(scanned != INT32_MIN);

    const QString edit = QString::fromLatin1(rest.data(), qsizetype(rest.size()));
    int v = 0;
    if (TextToInt(edit, v)) {
        int back = 0;
        check(TextToInt(QString::number(v), back) && back == v);
    }
    double f = 0;
    if (TextToFloat(edit, f)) {
        check(std::isfinite(f));
        double back = 0;
        check(TextToFloat(QString::number(f, 'g', 17), back) && back == f);
    }
    return 0;
}
