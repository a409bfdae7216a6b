#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace qv::sample {

// Draws the installation's pictures. Needs a QGuiApplication; throws qv::Error.
class SamplePictures {
public:
    // Loads the CJK font that every picture is drawn with.
    SamplePictures();

    // The four frame pictures of the framed question window, "lx_A.jpg" "lx2_A.jpg" "lx_B.jpg" "lx2_B.jpg".
    void writeFrames(const QString &dataFolder) const;
    // The splash "login.png", 505 x 280 (the window shows the top 268 rows).
    void writeSplash(const QString &dataFolder) const;
    // A text card standing in for a question's picture.
    void writeQuestionCard(const QString &path, const QSize &size, int number, const QString &ask) const;

private:
    QFont font(int pixels, bool bold = false) const;

    QString m_family;
};

} // namespace qv::sample
