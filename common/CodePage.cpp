/*
 * Moves text between UTF-8 and the 8-bit or UTF-16 bytes found in files. Each change of encoding
 * goes through convert, which puts a replacement where a character cannot be mapped and carries
 * on. Loading runs from ReadFileData through the byte-order-mark check to the line splitter;
 * saving encodes the lines and then writes them in one go.
 */
#include "CodePage.h"

#include "FileUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace {

// Converts with iconv; an input sequence the target lacks becomes Replacement and the
// conversion goes on after it (one UTF-8 character, or Unit bytes of the source).
std::string convert(const char* To, const char* From, const std::string& Input, const char* Replacement, size_t Unit)
{
    iconv_t cd = iconv_open(To, From);
    // When iconv does not know the pair of encodings, the input comes back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Input;
    std::string out;
    char* src = const_cast<char*>(Input.data());
    size_t inLeft = Input.size();
    char buf[1024];
    while (inLeft > 0) {
        char* dst = buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &src, &inLeft, &dst, &outLeft);
        // Taken over before rc is looked at, because iconv may have converted part of the input
        // before it stopped. E2BIG only means that buf is full, and the next round starts with it
        // empty.
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip one character of the source.
        out += Replacement;
        // Unit 0 stands for UTF-8 input: the lead byte is skipped together with its continuation
        // bytes (10xxxxxx), so a three-byte character gives one replacement and not three.
        size_t skip = Unit;
        if (Unit == 0) {
            skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        // The tail can be shorter than Unit, such as an odd last byte in UTF-16; without this
        // limit inLeft would wrap round.
        if (skip > inLeft)
            skip = inLeft;
        src += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return out;
}

bool startsWith(const std::string& s, const char* prefix, size_t n)
{
    return s.size() >= n && s.compare(0, n, prefix, n) == 0;
}

} // namespace

std::string Utf8ToCp1251(const std::string& Text) { return convert("CP1251", "UTF-8", Text, "?", 0); }

std::string Utf8ToCp866(const std::string& Text) { return convert("CP866", "UTF-8", Text, "?", 0); }

std::string Cp1251ToUtf8(const std::string& Bytes) { return convert("UTF-8", "CP1251", Bytes, "?", 1); }

std::string DecodeTextFileData(const std::string& Bytes)
{
    if (startsWith(Bytes, "\xEF\xBB\xBF", 3))
        return Bytes.substr(3);
    if (startsWith(Bytes, "\xFF\xFE", 2))
        return convert("UTF-8", "UTF-16LE", Bytes.substr(2), "?", 2);
    if (startsWith(Bytes, "\xFE\xFF", 2))
        return convert("UTF-8", "UTF-16BE", Bytes.substr(2), "?", 2);
    return Cp1251ToUtf8(Bytes);
}

std::vector<std::string> SplitTextLines(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < Text.size()) {
        if (Text[i] == '\r' || Text[i] == '\n') {
            lines.push_back(Text.substr(start, i - start));
            // Steps over the CR of a CR LF pair, so that the increment below passes the LF and the
            // pair ends one line only.
            if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < Text.size())
        lines.push_back(Text.substr(start));
    return lines;
}

void SaveLinesToFile1251(const std::string& FileName, const std::vector<std::string>& Lines)
{
    // Encoded completely before the file is opened, since opening it discards the old content.
    std::string data;
    for (const auto& line : Lines)
        data += Utf8ToCp1251(line) + "\r\n";
    int fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + strerror(errno));
    size_t done = 0;
    // write may accept only part of the data or be interrupted by a signal, so the loop goes on
    // from what is done.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept because close may overwrite errno before the message is built.
            int err = errno;
            close(fd);
            throw EFCreateError("Cannot write file \"" + FileName + "\". " + strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only when the file is closed.
    if (close(fd) != 0)
        throw EFCreateError("Cannot write file \"" + FileName + "\". " + strerror(errno));
}

std::vector<std::string> LoadLinesFromFile(const std::string& FileName)
{
    return SplitTextLines(DecodeTextFileData(ReadFileData(FileName)));
}
