#pragma once

#include <QLabel>

// A transparent label; with AutoSize it takes the size of its text at every new text.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr) : QLabel(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void setAutoSize(bool autoSize) {
        m_autoSize = autoSize;
        if (m_autoSize)
            adjustSize();
    }
    bool autoSize() const { return m_autoSize; }

    // Hides QLabel::setText so that an auto-sized label follows every new text.
    void setText(const QString &text) {
        QLabel::setText(text);
        if (m_autoSize)
            adjustSize();
    }

private:
    bool m_autoSize = false;
};
