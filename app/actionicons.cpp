/*
 * Gives each toolbar command a picture of its own, drawn with painter calls rather than loaded
 * from files, and lets a desktop icon theme override it for the usual commands. A table maps
 * command names to drawing functions on the 16 by 16 grid, built from shared helpers for pages,
 * letters, lenses, arrows and triangles. DrawnIconEngine wraps one drawing; before each paint it
 * copies the desktop's button text and button colours into two shared statics. It then scales the
 * grid onto the requested rectangle. The helpers read those statics while drawing, so a drawing
 * only sees the current desktop colours when run from the engine's paint. ActionIcon takes the
 * themed icon when it can and falls back to the drawn one.
 */
#include "app/actionicons.h"

#include "platform/colorvalue.h"
#include "toolbars/core/colormath.h"
#include "toolbars/paint/pixelimagelist.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

namespace qel {

namespace {

// Every picture is drawn on a 16 by 16 grid and scaled to the size asked for.
using Drawing = std::function<void(QPainter &)>;

// The outlines and letters are drawn in the desktop's button text colour,
// so that they read on its toolbars, light or dark; the engine sets it for
// each picture it draws.
QColor &CurrentInk() {
  // Used until the engine's first paint sets the ink; a drawing run outside the engine keeps this
  // dark grey.
  static QColor ink(0x30, 0x30, 0x30);
  return ink;
}
// Returns a copy taken when called, so each helper picks up the colour set for the picture being
// drawn.
QColor Ink() { return CurrentInk(); }
// Pages, labels and paper are filled white whatever the desktop colours, so outlines in a light
// ink on a dark desktop still show against them.
const QColor kPaper(0xFF, 0xFF, 0xFF);
// The desktop's button face the engine draws the current picture for.
QColor &CurrentFace() {
  // Used as the face only until the engine's first paint sets it from the palette.
  static QColor face(0xF0, 0xF0, 0xF0);
  return face;
}
// A colour of the pictures' own (the navigation arrows' blue) as it is where
// it reads on the face, else brought toward black or white until it does.
QColor OnFace(const QColor &c) {
  // The contrast rules in colormath work on TColor values, so the colour goes through TColor and
  // back.
  return TColorToQColor(
      toolbars::ReadableHue(QColorToTColor(c), QColorToTColor(CurrentFace()), toolbars::ReadableItemContrast));
}
// Only this blue goes through OnFace; the green, red, yellow and folder colours below are drawn as
// they are, except where a drawing passes one to triangle, which adjusts the outline only.
const QColor kBlue(0x2A, 0x5D, 0xB0);
QColor Blue() { return OnFace(kBlue); }
const QColor kGreen(0x2E, 0x8B, 0x3A);
const QColor kRed(0xC0, 0x28, 0x28);
const QColor kYellow(0xF2, 0xC7, 0x2E);
const QColor kFolder(0xE8, 0xB8, 0x4A);

// Every outline uses this pen. Its width is in grid units and is scaled with the picture: at a 32
// pixel icon the scale is 2, so a width of 1.5 strokes 3 pixels.
QPen pen(const QColor &c, qreal w = 1.0) {
  QPen p(c, w);
  p.setJoinStyle(Qt::RoundJoin);
  p.setCapStyle(Qt::RoundCap);
  return p;
}

// A page with its top right corner cut 3 units and folded over. The defaults give a page from (3,
// 1.5) to (13, 14.5). It leaves the ink pen and white brush set on the painter for whatever the
// caller draws next.
void page(QPainter &p, qreal x = 3, qreal y = 1.5, qreal w = 10, qreal h = 13) {
  QPainterPath path;
  path.moveTo(x, y);
  path.lineTo(x + w - 3, y);
  path.lineTo(x + w, y + 3);
  path.lineTo(x + w, y + h);
  path.lineTo(x, y + h);
  path.closeSubpath();
  p.setPen(pen(Ink()));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
  p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
}

// Draws n grey lines `step` apart as lines of text. For example, textLines(p, 3.5, 5, 5, 3) draws
// lines at y = 5, 7 and 9, each from x = 3.5 to 8.5.
void textLines(QPainter &p, qreal x, qreal y, qreal w, int n, qreal step = 2) {
  p.setPen(pen(QColor(0x80, 0x80, 0x80)));
  for (int i = 0; i < n; ++i) p.drawLine(QPointF(x, y + i * step), QPointF(x + w, y + i * step));
}

// The default colour argument is evaluated at each call, so it is the ink of the current paint.
// The size is in grid units because the painter is already scaled: 12 on a 32 pixel icon gives 24
// pixel text. The size is cut to a whole number before use.
void letter(QPainter &p, const QString &text, bool bold, bool italic, bool underline, const QColor &color = Ink(),
            const QRectF &box = QRectF(0, 0, 16, 16), qreal size = 12) {
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(int(size));
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  p.setFont(f);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

// The handle starts 0.7 r along the diagonal, just inside the rim, and ends at 1.8 r. With
// a_CardFind's centre 6.5 and r = 4.5 it runs from (9.65, 9.65) to (14.6, 14.6), still on the
// grid.
void magnifier(QPainter &p, qreal cx, qreal cy, qreal r) {
  p.setPen(pen(Ink(), 1.5));
  p.setBrush(QColor(0xD8, 0xE8, 0xF8));
  p.drawEllipse(QPointF(cx, cy), r, r);
  p.setPen(pen(Ink(), 2.2));
  p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.8, cy + r * 1.8));
}

// `align` 0, 1 and 2 put each line's left end at 2, 8 - w/2 and 14 - w. For the width 8 line that
// is x = 2, 4 or 6. The five lines go down from y = 3 in steps of 2.5 and end at y = 13.
void alignLines(QPainter &p, int align) {
  p.setPen(pen(Ink(), 1.2));
  const qreal widths[] = {12, 8, 12, 6, 10};
  for (int i = 0; i < 5; ++i) {
    qreal w = widths[i];
    qreal x = align == 0 ? 2 : align == 1 ? 8 - w / 2 : 14 - w;
    qreal y = 3 + i * 2.5;
    p.drawLine(QPointF(x, y), QPointF(x + w, y));
  }
}

// The tip sits at (tipX, 8) and the base is a vertical edge at baseX from y = 3 to 13, so the
// triangle points left when tipX < baseX. Only the darkened outline goes through OnFace; the fill
// is `c` as passed.
void triangle(QPainter &p, qreal tipX, qreal baseX, const QColor &c) {
  QPolygonF t;
  t << QPointF(tipX, 8) << QPointF(baseX, 3) << QPointF(baseX, 13);
  p.setPen(pen(OnFace(c.darker(130))));
  p.setBrush(c);
  p.drawPolygon(t);
}

// The shape is drawn as the undo arrow. For redo the painter is mirrored by x' = 16 - x so it
// stays on the grid, and save/restore keeps the mirror from reaching later drawing.
void curvedArrow(QPainter &p, bool backwards) {
  p.save();
  if (!backwards) {
    p.translate(16, 0);
    p.scale(-1, 1);
  }
  QPainterPath arc;
  arc.moveTo(4, 7);
  arc.cubicTo(6, 2, 14, 3, 13, 9);
  arc.cubicTo(12.5, 12, 10, 13, 8, 13);
  p.setPen(pen(Blue(), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  QPolygonF head;
  head << QPointF(1.5, 4) << QPointF(7, 4.5) << QPointF(3.5, 9.5);
  p.setPen(pen(Blue()));
  p.setBrush(Blue());
  p.drawPolygon(head);
  p.restore();
}

// Built once on the first call. The lambdas capture nothing and read the shared colours only when
// run. A name missing here has no drawn picture.
const QHash<QString, Drawing> &drawings() {
  static const QHash<QString, Drawing> table = {
      {QStringLiteral("a_FileNew"),
       [](QPainter &p) {
         // The plus is drawn after the page so it lies over the page's lower right edge.
         page(p);
         p.setPen(pen(kYellow.darker(120), 1.2));
         p.drawLine(QPointF(12, 10), QPointF(12, 15));
         p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 12.5));
       }},
      {QStringLiteral("a_FileOpen"),
       [](QPainter &p) {
         // The darker back of the folder is drawn first and the lighter, slanted front over it.
         p.setPen(pen(kFolder.darker(150)));
         p.setBrush(kFolder.darker(110));
         p.drawRect(QRectF(1.5, 3.5, 12, 10));
         QPolygonF front;
         front << QPointF(3.5, 6.5) << QPointF(15, 6.5) << QPointF(13, 13.5) << QPointF(1.5, 13.5);
         p.setBrush(kFolder);
         p.drawPolygon(front);
       }},
      {QStringLiteral("a_FileSave"),
       [](QPainter &p) {
         // A blue body, a white label at the top, a grey shutter at the bottom and a slot line
         // drawn over the label.
         p.setPen(pen(OnFace(kBlue.darker(150))));
         p.setBrush(Blue());
         p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
         p.setBrush(kPaper);
         p.drawRect(QRectF(4, 1.5, 8, 5));
         p.setBrush(QColor(0xC8, 0xC8, 0xC8));
         p.drawRect(QRectF(4, 9.5, 8, 5));
         p.setPen(pen(OnFace(kBlue.darker(150))));
         p.drawLine(QPointF(10, 2.5), QPointF(10, 5.5));
       }},
      {QStringLiteral("a_Print"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(kPaper);
         p.drawRect(QRectF(4.5, 1.5, 7, 5));
         p.setBrush(QColor(0xB0, 0xB0, 0xB8));
         p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
         p.setBrush(kPaper);
         p.drawRect(QRectF(4.5, 10.5, 7, 4));
         p.setPen(pen(kGreen, 1.5));
         p.drawPoint(QPointF(12.5, 8.5));
       }},
      {QStringLiteral("a_FilePrintPreview"),
       [](QPainter &p) {
         // A smaller page than the default leaves room for the lens at the lower right.
         page(p, 1.5, 1.5, 9, 12);
         textLines(p, 3.5, 5, 5, 3);
         magnifier(p, 10, 10, 3);
       }},
      {QStringLiteral("EditCut"),
       [](QPainter &p) {
         p.setPen(pen(Ink(), 1.2));
         p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
         p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
         p.setPen(pen(kRed, 1.5));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
         p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
       }},
      {QStringLiteral("EditCopy"),
       [](QPainter &p) {
         // The second page is drawn later, so its white fill covers the overlapping part of the
         // first.
         page(p, 1.5, 1.5, 8, 10);
         page(p, 6.5, 4.5, 8, 10);
         textLines(p, 8.5, 8.5, 4, 3);
       }},
      {QStringLiteral("EditPaste"),
       [](QPainter &p) {
         p.setPen(pen(kFolder.darker(170)));
         p.setBrush(kFolder.darker(115));
         p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12.5), 1, 1);
         p.setBrush(QColor(0xA0, 0xA0, 0xA0));
         p.drawRect(QRectF(5, 1, 5, 3));
         page(p, 7, 6.5, 7.5, 8.5);
       }},
      {QStringLiteral("a_Undo"), [](QPainter &p) { curvedArrow(p, true); }},
      {QStringLiteral("a_Redo"), [](QPainter &p) { curvedArrow(p, false); }},
      {QStringLiteral("a_Add"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(QColor(0xFF, 0xF6, 0xC8));
         p.drawRect(QRectF(1.5, 3.5, 11, 9));
         p.setPen(pen(kRed));
         p.drawLine(QPointF(1.5, 6), QPointF(12.5, 6));
         p.setPen(pen(kGreen, 2.2));
         p.drawLine(QPointF(12.5, 9), QPointF(12.5, 15));
         p.drawLine(QPointF(9.5, 12), QPointF(15.5, 12));
       }},
      {QStringLiteral("a_DeleteList"),
       [](QPainter &p) {
         p.setPen(pen(kRed, 2.4));
         p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
         p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
       }},
      {QStringLiteral("a_CardFind"), [](QPainter &p) { magnifier(p, 6.5, 6.5, 4.5); }},
      {QStringLiteral("a_CardFindNext"),
       [](QPainter &p) {
         magnifier(p, 5.5, 5.5, 3.8);
         triangle(p, 15, 11, kGreen);
       }},
      {QStringLiteral("a_CardReplace"),
       [](QPainter &p) {
         // Two letters in 9 unit boxes at opposite corners, with a bent line joining them at the
         // top right.
         letter(p, QStringLiteral("a"), true, false, false, Blue(), QRectF(0, 0, 9, 9), 9);
         letter(p, QStringLiteral("b"), true, false, false, kRed, QRectF(7, 7, 9, 9), 9);
         p.setPen(pen(Ink()));
         p.drawLine(QPointF(9, 3), QPointF(13, 3));
         p.drawLine(QPointF(13, 3), QPointF(13, 6));
       }},
      {QStringLiteral("a_Lock"),
       [](QPainter &p) {
         p.setPen(pen(Ink(), 1.6));
         p.setBrush(Qt::NoBrush);
         // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half ellipse
         // as the shackle.
         p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
         p.drawLine(QPointF(4.5, 6), QPointF(4.5, 7.5));
         p.drawLine(QPointF(11.5, 6), QPointF(11.5, 7.5));
         p.setPen(pen(kFolder.darker(170)));
         p.setBrush(kYellow);
         p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
         p.setPen(pen(Ink(), 1.4));
         p.drawLine(QPointF(8, 10), QPointF(8, 12));
       }},
      {QStringLiteral("ac_First"),
       [](QPainter &p) {
         // The bar stands at x = 3 and the left-pointing triangle's tip at 4.5, just clear of it;
         // ac_Last mirrors these positions about x = 8.
         p.setPen(pen(OnFace(kBlue.darker(130)), 1.6));
         p.drawLine(QPointF(3, 3), QPointF(3, 13));
         triangle(p, 4.5, 12, Blue());
       }},
      {QStringLiteral("ac_Previous"), [](QPainter &p) { triangle(p, 4, 11.5, Blue()); }},
      {QStringLiteral("ac_Next"), [](QPainter &p) { triangle(p, 12, 4.5, Blue()); }},
      {QStringLiteral("ac_Last"),
       [](QPainter &p) {
         triangle(p, 11.5, 4, Blue());
         p.setPen(pen(OnFace(kBlue.darker(130)), 1.6));
         p.drawLine(QPointF(13, 3), QPointF(13, 13));
       }},
      {QStringLiteral("a_Bold"), [](QPainter &p) { letter(p, QStringLiteral("B"), true, false, false); }},
      {QStringLiteral("a_Italic"), [](QPainter &p) { letter(p, QStringLiteral("I"), true, true, false); }},
      {QStringLiteral("a_Underline"), [](QPainter &p) { letter(p, QStringLiteral("U"), true, false, true); }},
      {QStringLiteral("a_Left"), [](QPainter &p) { alignLines(p, 0); }},
      {QStringLiteral("a_Center"), [](QPainter &p) { alignLines(p, 1); }},
      {QStringLiteral("a_Right"), [](QPainter &p) { alignLines(p, 2); }},
      {QStringLiteral("a_Bullets"),
       [](QPainter &p) {
         // Bullets at y = 3.5, 8 and 12.5. The pen is cleared before each dot, so the dot has no
         // outline, and reset for its line.
         for (int i = 0; i < 3; ++i) {
           qreal y = 3.5 + i * 4.5;
           p.setPen(Qt::NoPen);
           p.setBrush(Blue());
           p.drawEllipse(QPointF(3, y), 1.5, 1.5);
           p.setPen(pen(Ink(), 1.2));
           p.drawLine(QPointF(6.5, y), QPointF(14, y));
         }
       }},
      {QStringLiteral("a_Paragraph"),
       [](QPainter &p) {
         // A pilcrow.
         p.setPen(Qt::NoPen);
         p.setBrush(Ink());
         p.drawEllipse(QPointF(6, 5.5), 3.2, 3.2);
         p.setPen(pen(Ink(), 1.4));
         p.drawLine(QPointF(8.5, 2.5), QPointF(13.5, 2.5));
         p.drawLine(QPointF(9, 2.5), QPointF(9, 14));
         p.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 14));
       }},
      {QStringLiteral("a_Superscript"),
       [](QPainter &p) {
         // Superscript puts the small 2 in a box at the top right; subscript below uses the same
         // boxes moved, with the x raised and the 2 lowered.
         letter(p, QStringLiteral("x"), false, false, false, Ink(), QRectF(0, 4, 11, 12), 12);
         letter(p, QStringLiteral("2"), true, false, false, Blue(), QRectF(9, 0, 7, 8), 7);
       }},
      {QStringLiteral("a_SubScript"),
       [](QPainter &p) {
         letter(p, QStringLiteral("x"), false, false, false, Ink(), QRectF(0, 0, 11, 12), 12);
         letter(p, QStringLiteral("2"), true, false, false, Blue(), QRectF(9, 8, 7, 8), 7);
       }},
      {QStringLiteral("a_TextColor"),
       [](QPainter &p) {
         letter(p, QStringLiteral("A"), true, false, false, Ink(), QRectF(0, -1, 16, 13), 11);
         // fillRect ignores the pen, so the red bar has no outline; it sits under the letter,
         // whose box ends at 12.
         p.fillRect(QRectF(2, 12.5, 12, 3), kRed);
       }},
      {QStringLiteral("a_TextHighLight"),
       [](QPainter &p) {
         p.fillRect(QRectF(1, 11.5, 14, 4), kYellow);
         QPolygonF pen1;
         pen1 << QPointF(5, 11) << QPointF(12, 2) << QPointF(14.5, 4.5) << QPointF(7.5, 13);
         p.setPen(pen(Ink()));
         p.setBrush(QColor(0xF5, 0xEE, 0x90));
         p.drawPolygon(pen1);
       }},
      {QStringLiteral("a_FormatPainter"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(kYellow);
         p.drawRoundedRect(QRectF(1.5, 1.5, 11, 4.5), 1, 1);
         p.setPen(pen(Ink(), 1.4));
         p.drawLine(QPointF(12.5, 4), QPointF(14.5, 4));
         p.drawLine(QPointF(14.5, 4), QPointF(14.5, 8));
         p.drawLine(QPointF(14.5, 8), QPointF(8, 8));
         p.setPen(pen(Ink(), 2.4));
         p.drawLine(QPointF(8, 8), QPointF(8, 14.5));
       }},
      {QStringLiteral("a_Action"),
       [](QPainter &p) {
         QPolygonF bolt;
         // The bolt's six points are drawn as one closed polygon, with the folder's dark shade as
         // its outline.
         bolt << QPointF(9.5, 1) << QPointF(3.5, 9) << QPointF(7.5, 9) << QPointF(6, 15) << QPointF(12.5, 6.5)
              << QPointF(8.5, 6.5);
         p.setPen(pen(kFolder.darker(170)));
         p.setBrush(kYellow);
         p.drawPolygon(bolt);
       }},
      {QStringLiteral("a_Dial"),
       [](QPainter &p) {
         QPainterPath handset;
         handset.moveTo(3, 2);
         handset.lineTo(6, 2);
         handset.lineTo(7, 5.5);
         handset.lineTo(5.2, 7);
         handset.cubicTo(6.2, 9, 7.2, 10, 9, 10.8);
         handset.lineTo(10.5, 9);
         handset.lineTo(14, 10);
         handset.lineTo(14, 13);
         handset.cubicTo(7, 14, 2, 9, 3, 2);
         p.setPen(pen(kGreen.darker(150)));
         p.setBrush(kGreen);
         p.drawPath(handset);
       }},
      {QStringLiteral("a_SendEMail"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(kPaper);
         p.drawRect(QRectF(1.5, 3.5, 13, 9));
         QPolygonF flap;
         flap << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5);
         p.setBrush(Qt::NoBrush);
         p.drawPolyline(flap);
       }},
      {QStringLiteral("a_BrowseWWW"),
       [](QPainter &p) {
         p.setPen(pen(OnFace(kBlue.darker(140))));
         p.setBrush(QColor(0xA8, 0xCC, 0xF0));
         p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(5, 1.5, 6, 13));
         p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
         p.drawLine(QPointF(2.8, 4.8), QPointF(13.2, 4.8));
         p.drawLine(QPointF(2.8, 11.2), QPointF(13.2, 11.2));
       }},
      {QStringLiteral("a_RunApplication"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(kPaper);
         p.drawRect(QRectF(1.5, 2.5, 13, 11));
         p.setBrush(Blue());
         p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
         p.setPen(pen(kGreen.darker(130), 1.4));
         p.drawLine(QPointF(4, 7.5), QPointF(6.5, 9.5));
         p.drawLine(QPointF(6.5, 9.5), QPointF(4, 11.5));
         p.drawLine(QPointF(8, 11.5), QPointF(11.5, 11.5));
       }},
      {QStringLiteral("a_GoToCard"),
       [](QPainter &p) {
         p.setPen(pen(Ink()));
         p.setBrush(QColor(0xFF, 0xF6, 0xC8));
         p.drawRect(QRectF(1.5, 3.5, 10, 8));
         textLines(p, 3, 6, 6, 2, 2.5);
         p.setPen(pen(OnFace(kBlue.darker(120)), 1.6));
         p.drawLine(QPointF(9, 13.5), QPointF(14.5, 13.5));
         p.drawLine(QPointF(12.5, 11.5), QPointF(14.5, 13.5));
         p.drawLine(QPointF(14.5, 13.5), QPointF(12.5, 15.5));
       }},
      {QStringLiteral("a_Options"),
       [](QPainter &p) {
         p.setPen(pen(Ink(), 1.2));
         // Three slider lines with square knobs: the middle knob sits at x = 10 and the others at
         // x = 5.
         for (int i = 0; i < 3; ++i) {
           qreal y = 3.5 + i * 4.5;
           p.drawLine(QPointF(2, y), QPointF(14, y));
           qreal x = i == 1 ? 10 : 5;
           p.setBrush(Blue());
           p.drawRect(QRectF(x - 1.5, y - 1.5, 3, 3));
         }
       }},
  };
  return table;
}

// Draws on request at the size the widget asks for, in the desktop's
// colours of the moment; disabled pictures are greyed.
class DrawnIconEngine : public QIconEngine {
public:
  // The engine keeps its own copy of the drawing function.
  explicit DrawnIconEngine(Drawing drawing) : drawing_(std::move(drawing)) {}

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    // A disabled picture is first drawn normally into a pixmap, a call that comes back through
    // paint in Normal mode and so sets the colours, and the greyed image is then drawn into the
    // rectangle.
    if (mode == QIcon::Disabled) {
      // Greyed as the toolbars grey a disabled picture.
      const QImage normal = pixmap(rect.size(), QIcon::Normal, state).toImage();
      painter->drawImage(rect, toolbars::DisabledImage(normal));
      return;
    }
    const QPalette desktop = QGuiApplication::palette();
    // All drawings share these two values, so after each paint they hold the colours of the engine
    // that painted last. Reading the palette on every paint lets a change of desktop colours show
    // on the next repaint.
    CurrentInk() = desktop.color(QPalette::Active, QPalette::ButtonText);
    CurrentFace() = desktop.color(QPalette::Active, QPalette::Button);
    // save/restore give the caller back its transform, render hints, pen, brush and font after the
    // drawing changes them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Grid to rectangle: for a 24 by 24 rect at (4, 4) the scale is 1.5, so grid point (16, 16)
    // lands at (28, 28). Each axis is scaled on its own, so a rectangle that is not square
    // stretches the picture.
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / 16.0, rect.height() / 16.0);
    drawing_(*painter);
    painter->restore();
  }

  // The transparent fill keeps the parts the drawing does not paint see-through.
  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  // The copy shares nothing with this engine but a copy of the drawing function.
  QIconEngine *clone() const override { return new DrawnIconEngine(drawing_); }
  QString key() const override { return QStringLiteral("qel-drawn"); }

private:
  Drawing drawing_;
};

// Names of the desktop icon theme for the commands that have a usual picture.
const QHash<QString, QString> &themeNames() {
  // Only these commands have a themed counterpart; any other name always gets its drawn picture.
  static const QHash<QString, QString> names = {
      {QStringLiteral("a_FileNew"), QStringLiteral("document-new")},
      {QStringLiteral("a_FileOpen"), QStringLiteral("document-open")},
      {QStringLiteral("a_FileSave"), QStringLiteral("document-save")},
      {QStringLiteral("a_Print"), QStringLiteral("document-print")},
      {QStringLiteral("a_FilePrintPreview"), QStringLiteral("document-print-preview")},
      {QStringLiteral("EditCut"), QStringLiteral("edit-cut")},
      {QStringLiteral("EditCopy"), QStringLiteral("edit-copy")},
      {QStringLiteral("EditPaste"), QStringLiteral("edit-paste")},
      {QStringLiteral("a_Undo"), QStringLiteral("edit-undo")},
      {QStringLiteral("a_Redo"), QStringLiteral("edit-redo")},
      {QStringLiteral("a_DeleteList"), QStringLiteral("edit-delete")},
      {QStringLiteral("a_CardFind"), QStringLiteral("edit-find")},
      {QStringLiteral("a_CardReplace"), QStringLiteral("edit-find-replace")},
      {QStringLiteral("ac_First"), QStringLiteral("go-first")},
      {QStringLiteral("ac_Previous"), QStringLiteral("go-previous")},
      {QStringLiteral("ac_Next"), QStringLiteral("go-next")},
      {QStringLiteral("ac_Last"), QStringLiteral("go-last")},
      {QStringLiteral("a_Bold"), QStringLiteral("format-text-bold")},
      {QStringLiteral("a_Italic"), QStringLiteral("format-text-italic")},
      {QStringLiteral("a_Underline"), QStringLiteral("format-text-underline")},
      {QStringLiteral("a_Left"), QStringLiteral("format-justify-left")},
      {QStringLiteral("a_Center"), QStringLiteral("format-justify-center")},
      {QStringLiteral("a_Right"), QStringLiteral("format-justify-right")},
      {QStringLiteral("a_Options"), QStringLiteral("preferences-system")},
  };
  return names;
}

} // namespace

// An unknown name gives a null QIcon. Otherwise the QIcon takes the new engine as its own.
QIcon DrawnActionIcon(const QString &actionName) {
  auto it = drawings().constFind(actionName);
  if (it == drawings().constEnd()) return QIcon();
  return QIcon(new DrawnIconEngine(*it));
}

QIcon ActionIcon(const QString &actionName) {
  QIcon drawn = DrawnActionIcon(actionName);
  // A theme the desktop chose gives its own pictures; without one (or where
  // it has none for a command) the program's own set keeps the toolbars whole.
  const QString themeName = themeNames().value(actionName);
  // The theme wins only when all four checks hold: the command has a theme name, a theme is set,
  // it is not hicolor (the freedesktop fallback theme), and it has that icon. So a_Add, which has
  // no theme name, is always drawn, and a_Undo is drawn under hicolor.
  if (!themeName.isEmpty() && !QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor") &&
      QIcon::hasThemeIcon(themeName))
    return QIcon::fromTheme(themeName);
  // For a name in neither table this is the null icon from DrawnActionIcon.
  return drawn;
}

} // namespace qel
