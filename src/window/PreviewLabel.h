#pragma once

#include <QImage>
#include <QLabel>

// The sight's preview: its picture drawn to fill the label's frame, scaled smoothly to the
// pixels of the screen it is on, whatever the scale (1.5, 2) and whatever Qt version draws
// scaled label contents how: a preview of 128 pixels shown in 98, or in 196 at scale 2, keeps
// its round lines round rather than stair-stepped.
class PreviewLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PreviewLabel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture as last drawn, at the size in the screen's pixels it was drawn at.
    QImage scaled_;
    qint64 scaledFrom_ = 0;
};
