// The configurator's reply parsers on any controller reply or file text.
//
// Input: one byte (bits 0-1: key length 1..4 - 1; bit 2: the rest is a
// configuration-file text, else a reply in ReplyBuffer; bit 3: LastTry),
// the key, then the reply or text.
#include "confprogram.h"
#include "parsers.h"

#include <cmath>
#include <cstring>

using namespace conf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConfProgram();
    const size_t keyLength = (data[0] & 3u) + 1;
    if (size < 1 + keyLength)
        return 0;
    const bool fileText = data[0] & 4;
    LastTry = (data[0] & 8) ? 1 : 0;
    const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string rest(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);
    std::string text;
    if (fileText) {
        text = rest.empty() ? std::string("\r\n") : rest;
    } else {
        const size_t n = std::min(rest.size(), sizeof ReplyBuffer - 1);
        std::memcpy(ReplyBuffer, rest.data(), n);
        ReplyBuffer[n] = '\0';
    }

    int i = 12345;
    if (ParseIntField(key, i, text))
        check(i != INT32_MIN);
    else
        check(i == 12345);

    double d = 0.5;
    if (ParseFloatField(key, d, text))
        check(std::isfinite(d));
    else
        check(d == 0.5);
    check(LastFloatDecimals >= -1);

    char c = 'x';
    if (ParseLetterField(key, c, text, data[0] & 16))
        check(!(c >= '0' && c <= '9'));

    int s = 777;
    bool plus = false, minus = false;
    if (ParseSignedIntField(key, s, plus, minus, text))
        check(!(plus && minus) && s != INT32_MIN);

    if (fileText) {
        check(!ReplyContains(key, text));
    } else {
        std::string field;
        const int n = ParseTextField(key, field);
        check(n == int(field.size()));
        check(field.find('*') == std::string::npos);
        const int at = FindInReply(key);
        check(at >= -1 && at < int(sizeof ReplyBuffer));
        if (at >= 0)
            check(std::strncmp(ReplyBuffer + at, key.c_str(), key.size()) == 0);
        check(ReplyContains(key) == (at >= 0));
        const std::string line = GetReplyLine(key);
        check(line.find("\r\n") == std::string::npos);
        // (The program's keys never hold a line end; a key that does is cut.)
        if (!line.empty() && key.find_first_of("\r\n") == std::string::npos)
            check(line.compare(0, key.size(), key) == 0);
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
