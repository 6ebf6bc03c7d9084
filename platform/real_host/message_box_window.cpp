// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_host/message_box_window.h"

#include "platform/forms/classic_text.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace kestrelle {
namespace {

constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;   // the classic 50 x 14 dialog units
constexpr int kButtonHeight = 23;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

struct Button {
    const char* text;
    MessageAnswer answer;
};

std::vector<Button> buttonsFor(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return {{"OK", MessageAnswer::Ok}};
    case MessageButtons::OkCancel: return {{"OK", MessageAnswer::Ok}, {"Cancel", MessageAnswer::Cancel}};
    case MessageButtons::AbortRetryIgnore:
        return {{"Abort", MessageAnswer::Abort}, {"Retry", MessageAnswer::Retry}, {"Ignore", MessageAnswer::Ignore}};
    case MessageButtons::YesNoCancel:
        return {{"Yes", MessageAnswer::Yes}, {"No", MessageAnswer::No}, {"Cancel", MessageAnswer::Cancel}};
    case MessageButtons::YesNo: return {{"Yes", MessageAnswer::Yes}, {"No", MessageAnswer::No}};
    case MessageButtons::RetryCancel: return {{"Retry", MessageAnswer::Retry}, {"Cancel", MessageAnswer::Cancel}};
    }
    return {{"OK", MessageAnswer::Ok}};
}

QStyle::StandardPixmap iconFor(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical: return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::Exclamation: return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Information: return QStyle::SP_MessageBoxInformation;
    case MessageIcon::None: break;
    }
    return QStyle::SP_CustomBase;
}

// The width the window manager's title bar needs for the caption: a bold
// sans of ordinary size, the window icon and three buttons.
int captionWidth(const QString& caption) {
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPointSize(10);
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + 130;
}

}  // namespace

QPoint placeOnScreen(const QSize& outer, const QRect& available) {
    int x = available.left() + (available.width() - outer.width()) / 2;
    int y = available.top() + (available.height() - outer.height()) / 2;
    x = std::max(available.left(), std::min(x, available.right() + 1 - outer.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - outer.height()));
    return {x, y};
}

QRect messageArea(const QRect& available, const QRect& whole) {
    if (!available.isEmpty()) return available;
    if (!whole.isEmpty()) return whole;
    return {0, 0, 640, 480};
}

namespace {
QRect areaOf(const QScreen* screen) {
    return screen ? messageArea(screen->availableGeometry(), screen->geometry()) : messageArea({}, {});
}
}  // namespace

MessageBoxWindow::MessageBoxWindow(const MessageBoxRequest& request, QScreen* screen)
    : screen_(screen ? screen : QGuiApplication::primaryScreen()),
      text_(QString::fromStdString(request.text)),
      closing_(MessageAnswer::Ok),
      chosen_(MessageAnswer::Ok) {
    setWindowTitle(QString::fromStdString(request.caption));
    setModal(true);
    if (screen_) setScreen(screen_);
    const QRect available = areaOf(screen_);
    const double dpr = screen_ ? screen_->devicePixelRatio() : 1.0;

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);

    int iconWidth = 0;
    if (const QStyle::StandardPixmap which = iconFor(request.icon); which != QStyle::SP_CustomBase) {
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(QSize(32, 32), dpr));
        icon->setFixedSize(32, 32);
        grid->addWidget(icon, 0, 0, Qt::AlignTop);
        iconWidth = 32 + kGap;
    }

    // The text: on one line as long as it fits five eighths of the screen,
    // broken at word boundaries beyond; never taller than the screen leaves
    // room for (the lines that do not fit are left out whole).
    const int chrome = 2 * kMargin + kGap + kButtonHeight + 60;  // and the window manager's title bar
    const int widest = std::max(120, available.width() * 5 / 8 - iconWidth - 2 * kMargin);
    const QSize natural = forms::classicTextSize(font(), text_, 0, 0, dpr);
    const int width = std::min(natural.width(), widest);
    QSize textSize = forms::classicTextSize(font(), text_, kTextFlags, std::max(width, 1), dpr);
    const int line = std::max(1, forms::classicTextSize(font(), QStringLiteral("X"), 0, 0, dpr).height());
    const int tallest = std::max(line, (available.height() - chrome) / line * line);
    textSize = QSize(std::max(textSize.width(), 1), std::min(std::max(textSize.height(), line), tallest));
    // A label, so that a screen reader reads the text as the box's; it is
    // drawn here, in the classic face.
    textArea_ = new QLabel(this);
    textArea_->setTextFormat(Qt::PlainText);
    textArea_->setText(text_);
    textArea_->setFixedSize(textSize);
    textArea_->installEventFilter(this);
    grid->addWidget(textArea_, 0, iconWidth > 0 ? 1 : 0, Qt::AlignVCenter | Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setSpacing(kGap / 2);
    row->addStretch(1);
    const std::vector<Button> buttons = buttonsFor(request.buttons);
    const std::size_t first = static_cast<std::size_t>(
        std::clamp(request.defaultButton, 0, static_cast<int>(buttons.size()) - 1));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[i].text), this);
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        button->setAutoDefault(true);
        if (i == first) button->setDefault(true);
        const MessageAnswer answer = buttons[i].answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            chosen_ = answer;
            accept();
        });
        choices_.push_back({button, answer});
        row->addWidget(button);
    }
    row->addStretch(1);
    grid->addLayout(row, 1, 0, 1, iconWidth > 0 ? 2 : 1);

    // Closed without a button: Cancel where there is one, else No, else the
    // first button.
    closing_ = buttons.front().answer;
    for (const Button& b : buttons) {
        if (b.answer == MessageAnswer::No && closing_ != MessageAnswer::Cancel) closing_ = b.answer;
        if (b.answer == MessageAnswer::Cancel) closing_ = b.answer;
    }

    // At least as wide as its caption, so the title bar shows it whole, but
    // never wider than the screen.
    grid->activate();
    QSize size = sizeHint();
    size.setWidth(std::min(std::max(size.width(), captionWidth(windowTitle())), available.width()));
    setFixedSize(size);
    choices_[first].button->setFocus(Qt::OtherFocusReason);
}

QRect MessageBoxWindow::textRect() const { return textArea_->geometry(); }

void MessageBoxWindow::place(const QMargins& frame) {
    const QRect available = areaOf(screen_);
    const QSize outer(width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom());
    // The client area's place: a window's move() places its frame, which Qt
    // may not know before the window is mapped.
    setGeometry(QRect(placeOnScreen(outer, available) + QPoint(frame.left(), frame.top()), size()));
}

MessageAnswer MessageBoxWindow::ask() {
    chosen_ = closing_;
    exec();
    return chosen_;
}

bool MessageBoxWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textArea_ && event->type() == QEvent::Paint) {
        QPainter painter(textArea_);
        painter.setPen(palette().color(QPalette::WindowText));
        forms::drawClassicText(painter, textArea_->rect(), kTextFlags, text_, font());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrelle
