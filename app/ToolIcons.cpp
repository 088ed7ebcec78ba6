#include "app/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>

#include "document/Document.h"

namespace {

const QColor kInk(40, 48, 58);
const QColor kKey(232, 176, 30);     // key frames
const QColor kAdd(40, 150, 60);      // adding
const QColor kRemove(200, 50, 40);   // deleting
const QColor kPlay(40, 150, 60);
const QColor kStop(200, 50, 40);
const QColor kPaper(250, 250, 246);
const QColor kBlue(50, 110, 190);

// Every shape is drawn in a 16 x 16 box.
void Triangle(QPainter& p, double x, double y, double w, double h, bool right, const QColor& fill) {
    QPolygonF t;
    if (right) t << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
    else t << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(fill);
    p.drawPolygon(t);
}

void Bar(QPainter& p, double x, double y, double h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(x, y, 2, h));
}

void Diamond(QPainter& p, double cx, double cy, double r, const QColor& fill = kKey) {
    QPolygonF d;
    d << QPointF(cx, cy - r) << QPointF(cx + r, cy) << QPointF(cx, cy + r) << QPointF(cx - r, cy);
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(fill);
    p.drawPolygon(d);
}

// A small plus or minus badge in the lower right corner.
void Badge(QPainter& p, bool plus) {
    const QColor c = plus ? kAdd : kRemove;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(9, 9, 7, 7));
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(10.3, 12.5), QPointF(14.7, 12.5));
    if (plus) p.drawLine(QPointF(12.5, 10.3), QPointF(12.5, 14.7));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0) return;
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 1.5 << to - u * 2.5 + n * 2.5 << to - u * 2.5 - n * 2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

// A curved arrow for Undo (to the left) and Redo (to the right).
void TurnArrow(QPainter& p, bool left) {
    p.save();
    if (!left) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath path(QPointF(13.5, 13));
    path.cubicTo(14.5, 6, 8, 3.5, 4, 7.5);
    p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPolygonF head;
    head << QPointF(1.5, 4.5) << QPointF(7, 5) << QPointF(3, 10.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(head);
    p.restore();
}

void Cube(QPainter& p, double x, double y, double s, const QColor& face) {
    const double d = s * 0.4;
    QPolygonF front, top, side;
    front << QPointF(x, y + d) << QPointF(x + s, y + d) << QPointF(x + s, y + d + s) << QPointF(x, y + d + s);
    top << QPointF(x, y + d) << QPointF(x + d, y) << QPointF(x + s + d, y) << QPointF(x + s, y + d);
    side << QPointF(x + s, y + d) << QPointF(x + s + d, y) << QPointF(x + s + d, y + s) << QPointF(x + s, y + d + s);
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(face);
    p.drawPolygon(front);
    p.setBrush(face.lighter(130));
    p.drawPolygon(top);
    p.setBrush(face.darker(130));
    p.drawPolygon(side);
}

// A strip of frames (a time line) with a marked slot at `slot`.
void Frames(QPainter& p, double slot, const QColor& mark) {
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 3.5, 15, 6));
    for (double x = 3.5; x < 15; x += 3) p.drawLine(QPointF(x, 3.5), QPointF(x, 9.5));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawRect(QRectF(slot, 4, 2.5, 5));
}

void Draw(QPainter& p, int command) {
    switch (command) {
        case kCmdFileNew: {
            QPolygonF sheet;
            sheet << QPointF(3, 1.5) << QPointF(10, 1.5) << QPointF(13, 4.5) << QPointF(13, 14.5) << QPointF(3, 14.5);
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(kPaper);
            p.drawPolygon(sheet);
            p.drawPolyline(QPolygonF() << QPointF(10, 1.5) << QPointF(10, 4.5) << QPointF(13, 4.5));
            break;
        }
        case kCmdFileOpen: {
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(QColor(235, 190, 80));
            p.drawPolygon(QPolygonF() << QPointF(1, 3) << QPointF(6, 3) << QPointF(7.5, 4.5) << QPointF(14, 4.5)
                                      << QPointF(14, 13.5) << QPointF(1, 13.5));
            p.setBrush(QColor(250, 215, 120));
            p.drawPolygon(QPolygonF() << QPointF(3, 7) << QPointF(15.5, 7) << QPointF(13.5, 13.5) << QPointF(1, 13.5));
            break;
        }
        case kCmdFileSaveAs:
        case kCmdFileSave: {
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(QColor(220, 225, 232));
            p.drawRect(QRectF(4, 9, 8, 5.5));
            break;
        }
        case kCmdUndo: TurnArrow(p, true); break;
        case kCmdRedo: TurnArrow(p, false); break;
        case kCmdMouseCamera: {
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(QColor(90, 100, 115));
            p.drawRoundedRect(QRectF(1, 4.5, 14, 9), 1.5, 1.5);
            p.drawRect(QRectF(4, 2.5, 4, 2));
            p.setBrush(QColor(170, 210, 240));
            p.drawEllipse(QPointF(8, 9), 3, 3);
            break;
        }
        case kCmdMouseModel: Cube(p, 2, 3, 9, QColor(120, 170, 220)); break;
        case kCmdMouseAnimation: {
            Cube(p, 5, 3, 8, QColor(120, 170, 220));
            p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap));
            for (double y : {6.0, 9.0, 12.0}) p.drawLine(QPointF(0.5, y), QPointF(3.5, y));
            break;
        }
        case kCmdDirectCamera: {
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
            p.drawLine(QPointF(8, 0.5), QPointF(8, 4.5));
            p.drawLine(QPointF(8, 11.5), QPointF(8, 15.5));
            p.drawLine(QPointF(0.5, 8), QPointF(4.5, 8));
            p.drawLine(QPointF(11.5, 8), QPointF(15.5, 8));
            p.setPen(Qt::NoPen);
            p.setBrush(kStop);
            p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
            break;
        }
        case kCmdMove: {
            const QPointF c(8, 8);
            for (QPointF to : {QPointF(8, 1.5), QPointF(8, 14.5), QPointF(1.5, 8), QPointF(14.5, 8)}) Arrow(p, c, to, kInk);
            break;
        }
        case kCmdRotate: {
            p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(2, 2, 12, 12), 60 * 16, 280 * 16);
            QPolygonF head;
            head << QPointF(9, 0.5) << QPointF(13.5, 3.5) << QPointF(9, 6);
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawPolygon(head);
            break;
        }
        case kCmdScale: {
            p.setPen(QPen(kInk, 0.9, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(QColor(120, 170, 220));
            p.drawRect(QRectF(1.5, 9.5, 5, 5));
            Arrow(p, QPointF(6, 10), QPointF(13, 3), kInk);
            break;
        }
        case kCmdSmoothShading: {
            QRadialGradient g(QPointF(6, 6), 8);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(60, 100, 160));
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(g);
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            break;
        }
        case kCmdFirstFrame:
            Bar(p, 2, 3, 10);
            Triangle(p, 4.5, 3, 9, 10, false, kInk);
            break;
        case kCmdLastFrame:
            Triangle(p, 2.5, 3, 9, 10, true, kInk);
            Bar(p, 12, 3, 10);
            break;
        case kCmdPreviousFrame: Triangle(p, 4, 3, 8, 10, false, kInk); break;
        case kCmdNextFrame: Triangle(p, 4, 3, 8, 10, true, kInk); break;
        case kCmdPreviousKeyFrame:
            Triangle(p, 0.5, 3.5, 7, 9, false, kInk);
            Diamond(p, 11.5, 8, 4);
            break;
        case kCmdNextKeyFrame:
            Diamond(p, 4.5, 8, 4);
            Triangle(p, 8.5, 3.5, 7, 9, true, kInk);
            break;
        case kCmdStop:
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(kStop);
            p.drawRect(QRectF(3, 3, 10, 10));
            break;
        case kCmdPlay: Triangle(p, 3.5, 2, 10, 12, true, kPlay); break;
        case kCmdKeyFrames: {
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(kPaper);
            p.drawRect(QRectF(0.5, 1.5, 15, 13));
            p.setBrush(kBlue);
            p.drawRect(QRectF(0.5, 1.5, 15, 2.5));
            Diamond(p, 8, 9.5, 3.8);
            break;
        }
        case kCmdAddKey:
            Diamond(p, 6.5, 7, 5.5);
            Badge(p, true);
            break;
        case kCmdAddAllKeys:
            Diamond(p, 4.5, 6, 4);
            Diamond(p, 9.5, 6, 4);
            Badge(p, true);
            break;
        case kCmdDeleteKey:
            Diamond(p, 6.5, 7, 5.5);
            Badge(p, false);
            break;
        case kCmdDeleteAllKeys:
            Diamond(p, 4.5, 6, 4);
            Diamond(p, 9.5, 6, 4);
            Badge(p, false);
            break;
        case kCmdInsertFrames:
            Frames(p, 6.75, kAdd);
            Badge(p, true);
            break;
        case kCmdDeleteFrames:
            Frames(p, 6.75, kRemove);
            Badge(p, false);
            break;
        default:
            p.setPen(QPen(kInk, 0.9));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
            break;
    }
}

QPixmap Render(int command, QSize size, qreal scale) {
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The 16 x 16 drawing box, centred in the button's picture.
    const qreal unit = std::min(size.width(), size.height()) / 16.0;
    p.translate((size.width() - 16 * unit) / 2, (size.height() - 16 * unit) / 2);
    p.scale(unit, unit);
    Draw(p, command);
    return pm;
}

}  // namespace

QIcon ToolIcon(int command, QSize size) {
    QIcon icon;
    for (qreal scale : {1.0, 2.0, 3.0}) icon.addPixmap(Render(command, size, scale));
    return icon;
}
