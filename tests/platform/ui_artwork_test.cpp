/*
 * Checks every listed picture against the bundled image. Each picture is a horizontal strip of
 * equal-width states, and each state must be drawn with more than eight colours. Four-state strips
 * must have four different states, and a picture button sizes itself to one state, not the whole
 * strip.
 */
#include "artwork/Artwork.h"
#include "platform/ui/TBitmapButton.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QImage stateOf(const QImage &strip, int width, int state) {
    // States sit side by side: with width 86, state 2 covers columns 172 to 257.
    return strip.copy(state * width, 0, width, strip.height());
}

int distinctColours(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // Counts exact colour values, so a flat fill gives 1 and anti-aliased text or frames give
    // many.
    return colours.size();
}

TEST(Artwork, EveryListedPictureIsInTheResourcesAtItsSize) {
    for (const qv::artwork::Picture &pic : qv::artwork::All) {
        SCOPED_TRACE(pic.name);
        const QImage image(QString::fromLatin1(pic.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(pic.width * pic.states, pic.height));
        // Something is drawn: a label, a frame, a text; never a blank or a single colour.
        for (int s = 0; s < pic.states; ++s)
            EXPECT_GT(distinctColours(stateOf(image, pic.width, s)), 8) << "state " << s;
    }
}

TEST(Artwork, TheFourStatesOfAStripDiffer) {
    for (const qv::artwork::Picture &pic : qv::artwork::All) {
        if (pic.states != 4)
            continue;
        SCOPED_TRACE(pic.name);
        const QImage image(QString::fromLatin1(pic.name));
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                EXPECT_NE(stateOf(image, pic.width, a), stateOf(image, pic.width, b)) << a << " vs " << b;
    }
}

TEST(Artwork, APictureButtonTakesTheSizeOfOneState) {
    TBitmapButton button;
    button.setBitmap(QPixmap(QString::fromLatin1(qv::artwork::Chapter::prevBtn)));
    // 86 by 32 is one state of the prevBtn strip, not the whole strip.
    EXPECT_EQ(button.sizeHint(), QSize(86, 32));
    EXPECT_EQ(button.picture(TBitmapButton::Hot).size(), QSize(86, 32));
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
