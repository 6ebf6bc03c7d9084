// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/text_forms.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace kestrelle::wallpaper {

// Turns colours, paths and strings into the text that desktop settings take, reads such text back,
// and checks that a picture can be opened. The functions keep no state, so they can be called in
// any order. gvariantString and parseGVariantText are counterparts: the first puts a backslash
// before quotes and backslashes, the second resolves these and further escapes, using trimmedText
// and appendUtf8. Paths pass into Qt through QFile::decodeName, so that file name bytes are read
// in the encoding Qt uses for files.
std::string hexColor(QRgb color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", qRed(color), qGreen(color), qBlue(color));
    return text;
}

std::string fileUri(const std::filesystem::path& file) {
    std::error_code ignored;
    // The error_code overload returns an empty path on failure instead of throwing; the path as
    // given is then used.
    auto absolute = std::filesystem::absolute(file, ignored);
    if (absolute.empty()) absolute = file;
    QString local = QFile::decodeName(QByteArray::fromStdString(absolute.lexically_normal().string()));
    return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded).toStdString();
}

std::string gvariantString(const std::string& text) {
    std::string literal = "'";
    for (char c : text) {
        // Only these two characters could end or distort the literal: it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') literal += '\\';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, since substr would throw when given npos as its start.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

namespace {

// The lead byte carries the sequence length and each later byte six bits: U+20AC becomes E2 82 AC.
// The caller keeps code at or below 0x10FFFF.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::optional<std::string> parseGVariantText(const std::string& raw) {
    const std::string text = trimmedText(raw);
    if (text.empty()) return std::nullopt;
    const char quote = text.front();
    if (quote != '\'' && quote != '"') return text;
    // A lone quote is both first and last character, so the size is tested as well.
    if (text.size() < 2 || text.back() != quote) return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == quote) return std::nullopt;  // the literal ended early
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash right before the last quote escapes it, which leaves the literal
        // unterminated.
        if (++i >= text.size() - 1) return std::nullopt;
        c = text[i];
        switch (c) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'v': value += '\v'; break;
        case 'u':
        case 'U': {
            const std::size_t digits = c == 'u' ? 4 : 8;
            // All digits must lie before the closing quote.
            if (i + digits >= text.size() - 1) return std::nullopt;
            std::uint32_t code = 0;
            auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 1 + digits, code, 16);
            // from_chars stops quietly at the first character that is not hexadecimal: 12G4 would
            // give 0x12, so the end position is compared too.
            if (error != std::errc() || end != text.data() + i + 1 + digits || code > 0x10FFFF) return std::nullopt;
            appendUtf8(value, static_cast<char32_t>(code));
            // Stops on the last digit; the loop's own increment steps past it.
            i += digits;
            break;
        }
        default: value += c;  // \\ \' \" and any other character stand for themselves
        }
    }
    return value;
}

std::string javaScriptString(const std::string& utf8) {
    std::string literal = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // char may be signed; bytes from 0x80 up would then be negative and pass for control
        // characters below.
        auto byte = static_cast<unsigned char>(c);
        // U+2028 and U+2029 (E2 80 A8/A9) end a line inside older
        // JavaScript string literals.
        if (byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
            literal += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '"': literal += "\\\""; break;
        case '\\': literal += "\\\\"; break;
        case '\n': literal += "\\n"; break;
        case '\r': literal += "\\r"; break;
        case '\t': literal += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                literal += escape;
            } else {
                literal += c;
            }
        }
    }
    literal += '"';
    return literal;
}

Result<std::filesystem::path> readableFile(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    if (error) return makeError("The wallpaper file " + file.string() + " has no absolute path: " + error.message());
    absolute = absolute.lexically_normal();
    // Symbolic links are followed, so a link to a picture passes, while a directory or a failed
    // lookup ends here.
    if (!std::filesystem::is_regular_file(absolute, error)) {
        return makeError("The wallpaper file " + absolute.string() + " does not exist");
    }
    // Opening the file is the real permission test; the probe closes it again when it goes out of
    // scope.
    QFile probe(QFile::decodeName(QByteArray::fromStdString(absolute.string())));
    if (!probe.open(QIODevice::ReadOnly)) {
        return makeError("The wallpaper file " + absolute.string() + " cannot be read: " +
                         probe.errorString().toStdString());
    }
    return absolute;
}

}  // namespace kestrelle::wallpaper
