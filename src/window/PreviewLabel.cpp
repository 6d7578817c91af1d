/*
 * Draws the preview picture scaled to the screen's own pixels, and keeps the scaled copy until the
 * picture or the size changes.
 */
#include "PreviewLabel.h"

#include <QPainter>

PreviewLabel::PreviewLabel(QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
}

void PreviewLabel::paintEvent(QPaintEvent* event)
{
    // The frame as a frame draws it; the picture drawn here instead of by QLabel.
    QFrame::paintEvent(event);
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    const QRect area = contentsRect();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (area.size().toSizeF() * ratio).toSize();
    // Another picture or another pixel size calls for a new copy: 98 by 98 at a ratio of 1.5 asks
    // for 147 by 147.
    if (scaled_.size() != pixels || scaledFrom_ != picture.cacheKey()) {
        scaled_ = picture.toImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
        scaledFrom_ = picture.cacheKey();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, scaled_);
}
