// SPDX-License-Identifier: GPL-3.0-or-later
// The run time's clipboard object over the host: a picture goes on as its
// pixels, a clipboard that cannot be taken raises "Can't open Clipboard" with
// the host's reason, and what the object refuses never reaches the host.

#include "platform/forms/clipboard.h"
#include "platform/forms/errors.h"
#include "platform/forms/std_picture.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

using testing::HostScope;

QImage sample() {
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(x * 80, y * 100, 7));
    return image;
}

int errorOf(const std::function<void()>& statement, std::string* description = nullptr) {
    try {
        statement();
    } catch (const forms::RuntimeError& e) {
        if (description) *description = e.what();
        return e.number();
    }
    return 0;
}

TEST(Clipboard, APictureGoesOnAsItsPixels) {
    HostScope host;
    forms::Clipboard().Clear();
    forms::Clipboard().SetData(forms::StdPicture::fromImage(sample()));
    EXPECT_EQ(host->trace, (std::vector<std::string>{"clearClipboard", "putClipboardImage"}));
    ASSERT_EQ(host->clipboardImages.size(), 1u);
    EXPECT_EQ(host->clipboardImages[0], sample());
}

TEST(Clipboard, AClipboardThatCannotBeTakenIsAnError) {
    HostScope host;
    host->clipboardResult = makeError("another program holds the clipboard");
    std::string description;
    EXPECT_EQ(errorOf([] { forms::Clipboard().Clear(); }, &description), forms::kErrCantOpenClipboard);
    EXPECT_EQ(description, "another program holds the clipboard");
    EXPECT_EQ(errorOf([] { forms::Clipboard().SetData(forms::StdPicture::fromImage(sample())); }),
              forms::kErrCantOpenClipboard);
    EXPECT_TRUE(host->clipboardImages.empty());
}

TEST(Clipboard, RefusedDataNeverReachesTheHost) {
    HostScope host;
    EXPECT_EQ(errorOf([] { forms::Clipboard().SetData(forms::StdPicture()); }), forms::kErrInvalidPicture);
    EXPECT_EQ(errorOf([] { forms::Clipboard().SetData(forms::StdPicture::fromImage(sample()), 1); }),
              forms::kErrInvalidProcedureCall);
    EXPECT_TRUE(host->trace.empty());
}

}  // namespace
}  // namespace kestrelle
