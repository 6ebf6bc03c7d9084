// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/names.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

namespace kestrelle::names {
namespace {

// Tests host file names, builds the displayed form of those that cannot be shown as they are, and
// lowers, folds and trims text. The case functions handle ASCII byte by byte and send other text
// through QString, with toQString and toStd at the two ends. shownName asks isShowable first and
// replaces characters only in a name that test refuses.
QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool isShowable(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and
        // fall below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f || c == '\\') return false;
    }
    if (isAscii(name)) return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    if (decoder.hasError()) return false;
    // A C1 control passes the byte loop above and shows only once decoded: the bytes C2 85 become
    // U+0085.
    for (const char32_t cp : text.toUcs4())
        if (cp >= 0x80 && cp <= 0x9f) return false;  // C1 controls
    return true;
}

std::string shownName(std::string_view name) {
    if (isShowable(name)) return std::string(name);
    // Qt's decoder puts U+FFFD where the bytes are not UTF-8, as it does
    // for every message that names a file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    // The characters sought each fit in one UTF-16 unit and surrogates lie outside these ranges,
    // so going unit by unit cannot split a character.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f) || u == u'\\') c = QChar::ReplacementCharacter;
    }
    return toStd(text);
}

bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

std::string lowerCase(std::string_view utf8) {
    if (isAscii(utf8)) return asciiLower(utf8);
    return toStd(toQString(utf8).toLower());
}

std::string foldCase(std::string_view utf8) {
    if (isAscii(utf8)) return asciiLower(utf8);
    return toStd(toQString(utf8).toCaseFolded());
}

// The result points into the caller's bytes; text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace kestrelle::names
