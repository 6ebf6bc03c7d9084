#include "platform/wallpaper/text_forms.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <charconv>
#include <cstdio>
#include <system_error>

namespace kestrelle::wallpaper {

std::string hexColor(QRgb color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", qRed(color), qGreen(color), qBlue(color));
    return text;
}

std::string fileUri(const std::filesystem::path& file) {
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(file, ignored);
    if (absolute.empty()) absolute = file;
    QString local = QFile::decodeName(QByteArray::fromStdString(absolute.lexically_normal().string()));
    return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded).toStdString();
}

std::string gvariantString(const std::string& text) {
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') literal += '\\';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::string javaScriptString(const std::string& utf8) {
    std::string literal = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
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

std::string channelFraction(int channel) {
    double value = static_cast<double>(channel) / 255.0;
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) return "0";
    return std::string(text, end);
}

Result<std::filesystem::path> readableFile(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    if (error) return makeError("The wallpaper file " + file.string() + " has no absolute path: " + error.message());
    absolute = absolute.lexically_normal();
    if (!std::filesystem::is_regular_file(absolute, error)) {
        return makeError("The wallpaper file " + absolute.string() + " does not exist");
    }
    QFile probe(QFile::decodeName(QByteArray::fromStdString(absolute.string())));
    if (!probe.open(QIODevice::ReadOnly)) {
        return makeError("The wallpaper file " + absolute.string() + " cannot be read: " +
                         probe.errorString().toStdString());
    }
    return absolute;
}

}  // namespace kestrelle::wallpaper
