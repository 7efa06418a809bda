/*
 * Paints toolbars, menus, popups, dock panels, floating frames, edit boxes, check controls and
 * status-bar parts in the classic look, taking colours from the desktop palette and from theme
 * fields such as ToolbarColor, MenuBackColor and FlatMenus. The constructor registers for theme
 * notifications and copies ToolbarFaceColor into ToolbarColor; Dispatch repeats that copy when the
 * system changes. The colour queries ItemTextColor, ItemBackColor and ViewBackColor feed the paint
 * methods, and DisabledInk makes greyed captions readable. Some painters call others:
 * PaintChevronGlyph and PaintMenuEntry draw through PaintItemButton, and PaintEditBox runs
 * PaintEditBorder and PaintEditBoxButton, which ends in PaintDropDownGlyph.
 */
#include "toolbars/paint/thmdefaulttheme.h"

#include "platform/colorvalue.h"
#include "toolbars/paint/drawutils.h"
#include "toolbars/paint/framecontrols.h"
#include "toolbars/paint/glypheffects.h"
#include "toolbars/paint/pixelimagelist.h"

// Visual styles are never in force on this desktop (UseThemes stays false),
// so every element is painted in its classic form; UseThemes is still read
// where it decides a colour or a metric.

namespace qel::toolbars {

namespace {

// Windows-style edges (right and bottom exclusive) to a QRect.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
// One past the right edge, since QRect::right() is x + width - 1: x 10 and width 5 give 15. Bx
// does the same for the bottom.
int Rx(const QRect &r) { return r.x() + r.width(); }
int Bx(const QRect &r) { return r.y() + r.height(); }

// One-bit row bitmaps for StampGlyph. Each caller passes the width and height to use, for example
// 8 by 5 for the horizontal chevron.
const std::uint8_t ChevronGlyphHorizontal[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00, 0x00};
const std::uint8_t ChevronGlyphVertical[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
const std::uint8_t ToolbarCloseGlyph[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};
const std::uint8_t PanelCloseGlyph[8] = {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6, 0x00, 0x00};

QColor Q(TColor color) { return TColorToQColor(color); }
QColor S(TSysColorIndex index) { return SysQColor(index); }

bool IsToolbarStyle(const ItemPaintInfo &info) { return info.ItemOptions & ipo::ToolbarStyle; }
bool IsPopupMenuItem(const ItemPaintInfo &info) {
  // A popup menu entry that is not drawn in toolbar style.
  return IsPopupKind(info.ViewType, vt::PopupMenu) && !IsToolbarStyle(info);
}

// How a disabled caption is written on `background`: readable there (at
// least 3:1) on any desktop. On a light face the classic emboss (button
// shadow over a button-highlight copy one pixel down and right), its shadow
// darkened toward the text colour where it is too faint; on a dark face the
// shadow hardly differs from the face and a light copy would glare, so the
// text is written flat in grey text, brought toward the text colour as far
// as it needs to read.
struct TDisabledInk {
  QColor Ink;
  QColor Highlight; // invalid: no embossed copy
};

TDisabledInk DisabledInk(TColor background) {
  const TColor back = ColorToRGB(background);
  // Black or white, whichever reads better, if even the text colour does not.
  const TColor text = ReadableText(ColorToRGB(SysColor(sciBtnText)), back, ReadableItemContrast);
  // The face counts as light when it stands further from black than the readable text colour does.
  // For black text on silver, text against black is 1 and the face is more, so the face is light.
  // For white text on dark grey, the text gives 21 and the face less.
  const bool lightFace = ContrastRatio(text, 0x000000) < ContrastRatio(back, 0x000000);
  if (lightFace)
    return {Q(ReadableInk(ColorToRGB(SysColor(sciBtnShadow)), text, back, ReadableItemContrast)), S(sciBtnHighlight)};
  // An invalid Highlight tells PaintItemCaption to draw no offset copy.
  return {Q(ReadableInk(ColorToRGB(SysColor(sciGrayText)), text, back, ReadableItemContrast)), QColor()};
}

// A shape in button highlight one pixel down and right, then in button shadow at its place.
void Embossed(TCanvas &canvas, const QPolygon &shape, bool withHighlight = true) {
  // The highlight goes down first so that the shadow drawn at the shape's own place covers where
  // the two overlap.
  if (withHighlight)
    canvas.FillPolygon(shape.translated(1, 1), S(sciBtnHighlight));
  canvas.FillPolygon(shape, S(sciBtnShadow));
}

void Polyline(TCanvas &canvas, const QPolygon &points, const QColor &color) {
  // Joins consecutive points; with fewer than two points nothing is drawn.
  for (int i = 1; i < points.size(); ++i)
    canvas.DrawLine(points[i - 1], points[i], color);
}

void DrawGlyph(TCanvas &canvas, const QRect &rect, const QImage &glyph, bool enabled) {
  // Save and Restore bracket the clip so that it does not stay on the canvas for later painting.
  canvas.Save();
  canvas.SetClipRect(rect);
  canvas.DrawImage(rect.topLeft(), enabled ? glyph : DisabledImage(glyph));
  canvas.Restore();
}

} // namespace

TThmDefaultTheme::TThmDefaultTheme(const QString &name) : TThmTheme(name) {
  // Registered before the first RefreshColors, and removed again in the destructor.
  AddThemeNotification(this);
  RefreshColors();
}

TThmDefaultTheme::~TThmDefaultTheme() { RemoveThemeNotification(this); }

void TThmDefaultTheme::RefreshColors() { ToolbarColor = ToolbarFaceColor; }

void TThmDefaultTheme::Dispatch(TThmMessage &message) {
  // Only the middle phase of a system change recopies the face colour.
  if (message.Msg == ThemeChangeMessage && message.WParam == tcm::SystemChangeMiddle)
    RefreshColors();
}

QPoint TThmDefaultTheme::ImageOffset(TCanvas &, const ItemPaintInfo &info, const TTbrImageList *) {
  // Pushed or ticked images move one pixel down and right, like the captions in PaintItemCaption
  // and the glyph in PaintItemImage.
  return info.Pushed || info.Selected ? QPoint(1, 1) : QPoint(0, 0);
}

TColor TThmDefaultTheme::ItemBackColor(const ItemPaintInfo &info) {
  if (!UseThemes && info.Hot() && IsPopupMenuItem(info))
    return SysColor(sciHighlight);
  return ViewBackColor(info.ViewType);
}

TColor TThmDefaultTheme::ItemTextColor(const ItemPaintInfo &info) {
  // The disabled check comes first, so a disabled item is grey text even while hovered. Menu bars
  // of an inactive application also get grey text.
  if (!info.Enabled)
    return SysColor(sciGrayText);
  const bool menuBar = IsMenuBarType(info.ViewType);
  const bool inactive = menuBar && !(info.ItemOptions & ipo::AppActive);
  // Menu entries, and a menu bar with flat menus, switch to highlight text while hovered; other
  // toolbar-style items always use button text.
  if (!IsToolbarStyle(info) || (menuBar && FlatMenus)) {
    if (info.HoverKind != 0)
      return SysColor(sciHighlightText);
    return inactive ? SysColor(sciGrayText) : MenuTextColor;
  }
  return inactive ? SysColor(sciGrayText) : SysColor(sciBtnText);
}

TColor TThmDefaultTheme::ItemImageBackColor(const ItemPaintInfo &info) {
  // The order matters: a hot flat menu bar takes the highlight before the toolbar-colour case for
  // chevron popups and hot popup-menu entries.
  if (info.Hot() && IsMenuBarType(info.ViewType) && FlatMenus)
    return SysColor(sciHighlight);
  if (FlatMenus && (IsPopupKind(info.ViewType, vt::ChevronPopup) || (info.Hot() && IsPopupMenuItem(info))))
    return ToolbarColor;
  return ViewBackColor(info.ViewType);
}

ThemeMargins TThmDefaultTheme::Margins(int marginId) {
  switch (marginId) {
  case 1: return {2, 2, 2, 2};
  case 3: return {1, 3, 1, 1};
  // Every id other than 1 and 3 gets a default-constructed value.
  default: return {};
  }
}

int TThmDefaultTheme::PopupShadowKind() { return 1; }

QPoint TThmDefaultTheme::ViewBorderSize(int viewType) {
  // List popups get one pixel, all other popups three, and only toolbars and dock panels get a
  // border besides these.
  if (IsPopupType(viewType))
    return IsPopupKind(viewType, vt::ListPopup) ? QPoint(1, 1) : QPoint(3, 3);
  if (!IsToolbarType(viewType) && !IsDockPanelType(viewType))
    return QPoint(0, 0);
  // Floating views use the system's frame sizes: the sizing frame when resizable, the dialog frame
  // otherwise. Docked ones get 2 by 2.
  if (viewType & vt::Floating)
    return viewType & vt::Resizable ? ThemeManager().System().SizingFrameSize()
                                    : ThemeManager().System().DialogFrameSize();
  return QPoint(2, 2);
}

TColor TThmDefaultTheme::ViewBackColor(int viewType) {
  if (IsToolbarType(viewType))
    return ToolbarColor;
  if (IsPopupType(viewType)) {
    if (IsPopupKind(viewType, vt::PopupMenu))
      return MenuBackColor;
    if (IsPopupKind(viewType, vt::ListPopup))
      return SysColor(sciWindow);
    if (IsPopupKind(viewType, vt::ToolBoxPopup))
      return ToolbarColor;
    if (IsPopupKind(viewType, vt::ChevronPopup))
      return MenuBackColor;
    return ToolbarColor;
  }
  // Weight 64 gives about a quarter toolbar colour and three quarters window colour, then snaps to
  // the screen depth: channels 192 and 255 give (12288 + 48705) / 256 = 238.
  if (IsDockPanelType(viewType))
    return MixColorsNearest(ColorToRGB(ToolbarColor), ColorToRGB(SysColor(sciWindow)), 64,
                            ThemeManager().System().ScreenColorDepth());
  return ToolbarColor;
}

ThemeMargins TThmDefaultTheme::ViewMargins(int viewType) {
  if ((viewType & vt::ToolbarFamily) && (viewType & vt::Floating))
    return {4, 4, 2, 1};
  return {};
}

void TThmDefaultTheme::PaintViewBackground(TCanvas &canvas, const QRect &, const QRect &rect, const QRect &clipRect,
                                           TColor color, bool transparent, int) {
  // The fill is limited to the clip rectangle; a transparent view paints nothing.
  if (!transparent)
    FillRectWithColor(canvas, rect.intersected(clipRect), color);
}

void TThmDefaultTheme::PaintItemButton(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  const bool hot = info.Hot();
  const bool menuBar = IsMenuBarType(info.ViewType);
  const bool pushedOrTicked = info.Enabled && (info.Pushed || info.Selected);
  // A flat menu bar shows state only by a highlight fill and draws no edges or drop-down glyph.
  if (menuBar && FlatMenus) {
    if (pushedOrTicked || hot)
      canvas.FillRect(rect, S(sciHighlight));
    return;
  }
  QRect r = rect;
  // A ComboPart of 3 trims two pixels from the right, and the drop-down glyph is drawn in the
  // trimmed rect at the end.
  if (info.ComboPart == 3)
    r.adjust(0, 0, -2, 0);
  if (FlatMenus && (pushedOrTicked || hot))
    FillRectWithColor(canvas, r, ToolbarColor);
  // A ticked entry at rest gets the dithered toolbar-colour and highlight fill drawn inside its
  // edge.
  const bool unhoveredTick = info.Enabled && info.Selected && !info.Pushed && info.HoverKind == 0;
  if (IsEmbeddedToolbarType(info.ViewType)) {
    unsigned flags = efRect | efMiddle;
    // An embedded toolbar always gets a raised edge, drawn flat unless it is hot, enabled, not
    // pushed and not ticked.
    if (!(hot && info.Enabled && !info.Pushed && !info.Selected))
      flags |= efFlat;
    QRect edge = r;
    if (info.ComboPart == 2 && !hot && !info.Pushed)
      edge.adjust(0, 0, 1, 0);
    DrawEdge(canvas, edge, edRaised, flags);
    if (unhoveredTick)
      FillRectWithDitherPattern(canvas, r.adjusted(1, 1, -1, -1), ToolbarColor, SysColor(sciBtnHighlight));
  } else if (pushedOrTicked) {
    QRect inner = r;
    // inner goes through DrawEdge with efAdjust before the dither is filled into it.
    DrawEdge(canvas, inner, edSunkenOuter, efRect | efAdjust);
    if (unhoveredTick)
      FillRectWithDitherPattern(canvas, inner, ToolbarColor, SysColor(sciBtnHighlight));
  } else if (hot || (info.ItemOptions & ipo::DesignTime)) {
    QRect edge = r;
    DrawEdge(canvas, edge, edRaisedInner, efRect);
  }
  if (info.ComboPart == 3)
    PaintDropDownGlyph(canvas, r, info);
}

void TThmDefaultTheme::PaintItemCaption(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                        const QString &caption, unsigned textFlags, bool rotated, TColor textColor) {
  // ThmNoColor means the caller gave no colour, so the state-based colour from ItemTextColor is
  // used.
  const TColor color = textColor == ThmNoColor ? ItemTextColor(info) : textColor;
  QRect r = rect;
  // Follows the one-pixel shift of pushed toolbar items, except on a flat menu bar, where
  // PaintItemButton only fills the highlight.
  if (info.Enabled && IsToolbarStyle(info) && (info.Pushed || info.Selected) &&
      !(IsMenuBarType(info.ViewType) && FlatMenus))
    r.translate(1, 1);
  auto draw = [&](const QRect &at, const QColor &c) {
    if (rotated)
      DrawVerticalText(canvas, caption, at, textFlags, c);
    else
      DrawFormattedText(canvas, caption, at, textFlags, c);
  };
  const bool keyboardHighlightedMenuItem = !IsToolbarStyle(info) && info.HoverKind != 0;
  // Classic disabled text is embossed where the face allows it. A disabled menu entry under the
  // keyboard instead takes the next branch, since its background is the highlight bar.
  if (!info.Enabled && !UseThemes && !keyboardHighlightedMenuItem) {
    const TDisabledInk ink = DisabledInk(ItemBackColor(info));
    if (ink.Highlight.isValid())
      draw(r.translated(1, 1), ink.Highlight);
    draw(r, ink.Ink);
  } else if (!info.Enabled) {
    // Grey text on the highlight bar (a menu entry the keyboard is on),
    // made to read there as well.
    const TColor back = ColorToRGB(keyboardHighlightedMenuItem ? SysColor(sciHighlight) : ItemBackColor(info));
    const bool readable = ContrastRatio(ColorToRGB(color), back) >= ReadableItemContrast;
    // The grey is kept when it reaches 3:1 on that background; otherwise the flat ink from
    // DisabledInk is used, without an embossed copy.
    draw(r, readable ? Q(color) : DisabledInk(back).Ink);
  } else {
    draw(r, Q(color));
  }
}

void TThmDefaultTheme::PaintCheckGlyph(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  // Integer midpoints; the check outline closes by repeating its first point.
  const int cx = (rect.left() + Rx(rect)) / 2, cy = (rect.top() + Bx(rect)) / 2;
  Polyline(canvas,
           QPolygon({QPoint(cx - 3, cy), QPoint(cx - 1, cy + 2), QPoint(cx + 3, cy - 2), QPoint(cx + 3, cy - 1),
                     QPoint(cx - 1, cy + 3), QPoint(cx - 3, cy + 1), QPoint(cx - 3, cy)}),
           S(info.Enabled ? sciBtnText : sciGrayText));
  // The highlight line around the mark is drawn only when enabled.
  if (info.Enabled)
    Polyline(canvas,
             QPolygon({QPoint(cx - 4, cy), QPoint(cx - 4, cy + 1), QPoint(cx - 1, cy + 4), QPoint(cx + 4, cy - 1),
                       QPoint(cx + 4, cy - 3)}),
             S(sciBtnHighlight));
}

// The button is drawn first so that the glyph lands on top of it.
void TThmDefaultTheme::PaintChevronGlyph(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  PaintItemButton(canvas, rect, info);
  // A vertical glyph is 5 by 8, placed nine pixels in from the right; a horizontal one is 8 by 5,
  // placed four down.
  QPoint at = info.IsVertical ? QPoint(Rx(rect) - 9, rect.top() + 2) : QPoint(rect.left() + 2, rect.top() + 4);
  const QSize size = info.IsVertical ? QSize(5, 8) : QSize(8, 5);
  const auto &glyph = info.IsVertical ? ChevronGlyphVertical : ChevronGlyphHorizontal;
  if (info.Pushed)
    at += QPoint(1, 1);
  if (info.Enabled) {
    StampGlyph(canvas, at, glyph, size.width(), size.height(), S(sciBtnText));
  } else {
    // Disabled copies are offset only downward, unlike Embossed, which offsets down and right.
    StampGlyph(canvas, at + QPoint(0, 1), glyph, size.width(), size.height(), S(sciBtnHighlight));
    StampGlyph(canvas, at, glyph, size.width(), size.height(), S(sciBtnShadow));
  }
}

void TThmDefaultTheme::PaintEditBox(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                    const EditBoxInfo &boxInfo) {
  PaintEditBorder(canvas, rect, info);
  // IntegerMetric(60) is 2, so the field sits two pixels inside the border.
  const int m = IntegerMetric(60);
  const QRect inner = rect.adjusted(m, m, -m, -m);
  QRect field = inner;
  // The field stops RightButtonWidth - 2 short of the inner right edge, and the button rect starts
  // RightButtonWidth short. PaintEditBoxButton starts its button two pixels in, so the field and
  // the button meet. A disabled field is not filled.
  if (boxInfo.RightButtonWidth > 0)
    field.adjust(0, 0, -(boxInfo.RightButtonWidth - 2), 0);
  if (info.Enabled)
    canvas.FillRect(field, S(sciWindow));
  if (boxInfo.RightButtonWidth > 0)
    PaintEditBoxButton(canvas, Ltrb(Rx(inner) - boxInfo.RightButtonWidth, inner.top(), Rx(inner), Bx(inner)), info,
                       boxInfo.RightButton);
}

void TThmDefaultTheme::PaintEditBoxButton(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                          const EditButtonInfo &buttonInfo) {
  const int state = buttonInfo.ButtonState;
  const bool disabled = state & ebs::Disabled, hot = state & ebs::Hot;
  const bool embedded = IsEmbeddedToolbarType(info.ViewType);
  const QRect button = Ltrb(rect.left() + 2, rect.top(), Rx(rect), Bx(rect));
  if (!disabled) {
    // The one-pixel column left of the button also runs one pixel above and below. It takes the
    // toolbar colour while the button is hot or pushed.
    const bool lit = hot || (state & (ebs::Pushed | ebs::LowerPushed));
    const QColor line = lit ? Q(ToolbarColor) : S(embedded ? sciBtnShadow : sciWindow);
    canvas.FillRect(Ltrb(rect.left() + 1, rect.top() - 1, rect.left() + 2, Bx(rect) + 1), line);
  }
  // One half (or the whole drop-down button) framed by its own pushed bit.
  auto frame = [&](QRect part, bool pushed) {
    // Each part is sunken when pushed and raised when hot. Otherwise it gets a window-coloured
    // ring, except when disabled, where it is left unframed.
    if (pushed)
      DrawEdge(canvas, part, edSunkenOuter, efRect | efAdjust);
    else if (hot)
      DrawEdge(canvas, part, edRaisedInner, efRect | efAdjust);
    else if (!disabled)
      FrameRectWithColor(canvas, part, SysColor(sciWindow), true);
    return part;
  };
  // Any ButtonType other than 2 is one drop-down button; 2 splits into up and down halves at the
  // vertical middle.
  if (buttonInfo.ButtonType != 2) {
    frame(button, state & ebs::Pushed);
    PaintDropDownGlyph(canvas, button, info);
    return;
  }
  const int middle = (button.top() + Bx(button)) / 2;
  const QColor arrowColor = IsToolbarStyle(info) ? Q(MenuTextColor) : S(sciBtnText);
  struct THalf {
    QRect Rect;
    bool Pushed;
    TArrowDirection Direction;
  } halves[2] = {{Ltrb(button.left(), button.top(), Rx(button), middle), bool(state & ebs::Pushed), TArrowDirection::Up},
                 {Ltrb(button.left(), middle, Rx(button), Bx(button)), bool(state & ebs::LowerPushed),
                  TArrowDirection::Down}};
  for (const auto &half : halves) {
    frame(half.Rect, half.Pushed);
    QPoint c((half.Rect.left() + Rx(half.Rect)) / 2, (half.Rect.top() + Bx(half.Rect)) / 2);
    if (half.Pushed)
      c += QPoint(1, 1);
    if (disabled) {
      // Disabled arrows are embossed: highlight one pixel down and right, shadow on top.
      DrawArrow(canvas, c + QPoint(1, 1), half.Direction, 2, S(sciBtnHighlight));
      DrawArrow(canvas, c, half.Direction, 2, S(sciBtnShadow));
    } else {
      DrawArrow(canvas, c, half.Direction, 2, arrowColor);
    }
  }
}

void TThmDefaultTheme::PaintDockBackground(TCanvas &, const QRect &, const QRect &, int) {
  // Only a visual style paints docks; the classic dock shows its own colour.
}

void TThmDefaultTheme::PaintDockPanelFrame(TCanvas &canvas, const QRect &rect, const DockPanelFrameInfo &info) {
  QRect r = rect;
  // The outer ring is the toolbar colour. The rest of the panel gets a window ring after any
  // caption strip is carved off.
  FrameRectWithColor(canvas, r, ToolbarColor, true);
  const int captionSize = ThemeManager().System().SmallCaptionHeight();
  QRect strip, rest = r;
  if (info.ShowCaption) {
    // A vertical panel has its caption strip across the top, captionSize high; a horizontal panel
    // has it down the left side, captionSize wide.
    if (info.IsVertical) {
      strip = Ltrb(r.left(), r.top(), Rx(r), r.top() + captionSize);
      rest = Ltrb(r.left(), Bx(strip), Rx(r), Bx(r));
    } else {
      strip = Ltrb(r.left(), r.top(), r.left() + captionSize, Bx(r));
      rest = Ltrb(Rx(strip), r.top(), Rx(r), Bx(r));
    }
  }
  FrameRectWithColor(canvas, rest, SysColor(sciWindow), false);
  if (!info.ShowCaption)
    return;
  DrawEdge(canvas, strip, edRaisedInner, efRect | efAdjust);
  if (info.CloseButtonState & cbs::Shown) {
    // A square of the strip's thickness at its far end, one more pixel off on its inner side.
    QRect square;
    if (info.IsVertical) {
      // The close square's side is the strip's thickness, set at its far end: the right end when
      // vertical, the bottom when horizontal. The strip is then cut short at the square.
      square = Ltrb(Rx(strip) - strip.height(), strip.top(), Rx(strip), Bx(strip));
      strip = Ltrb(strip.left(), strip.top(), square.left(), Bx(strip));
    } else {
      square = Ltrb(strip.left(), Bx(strip) - strip.width(), Rx(strip), Bx(strip));
      strip = Ltrb(strip.left(), strip.top(), Rx(strip), square.top());
    }
    FillRectWithColor(canvas, square, ToolbarColor);
    square.adjust(1, 1, -1, -1);
    square.adjust(info.IsVertical ? 1 : 0, info.IsVertical ? 0 : 1, 0, 0);
    const bool pushed = info.CloseButtonState & cbs::Pushed;
    QRect edge = square;
    if (pushed)
      DrawEdge(canvas, edge, edSunkenOuter, efRect);
    else if (info.CloseButtonState & cbs::Hot)
      DrawEdge(canvas, edge, edRaisedInner, efRect);
    QRect glyph = square.adjusted(2, 2, -2, -2);
    if (pushed)
      glyph.translate(1, 1);
    // (left + right edge - 7) / 2 centres the 7-by-6 glyph: it equals left + (width - 7) / 2.
    StampGlyph(canvas, QPoint((glyph.left() + Rx(glyph) - 7) / 2, (glyph.top() + Bx(glyph) - 6) / 2), PanelCloseGlyph,
               7, 6, S(sciBtnText));
  }
  FillRectWithColor(canvas, strip, ToolbarColor);
  // The caption keeps two pixels clear at each end of the strip's length.
  strip.adjust(info.IsVertical ? 2 : 0, info.IsVertical ? 0 : 2, info.IsVertical ? -2 : 0, info.IsVertical ? 0 : -2);
  canvas.Save();
  canvas.SetFont(SmallCaptionFont());
  const unsigned flags = TextVCenter | TextNoPrefix | TextEndEllipsis;
  // A vertical panel writes its caption horizontally across the top strip; a horizontal panel
  // writes it vertically down its side strip.
  if (info.IsVertical)
    DrawFormattedText(canvas, info.Caption, strip, flags, S(sciBtnText));
  else
    DrawVerticalText(canvas, info.Caption, strip, flags, S(sciBtnText));
  canvas.Restore();
}

void TThmDefaultTheme::PaintDropDownGlyph(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  // The centre sits one pixel above the middle. Pushed or ticked items shift it by one, except
  // when ComboPart is 3.
  int cx = (rect.left() + Rx(rect)) / 2, cy = (rect.top() + Bx(rect)) / 2 - 1;
  if ((info.Pushed || info.Selected) && info.ComboPart != 3) {
    ++cx;
    ++cy;
  }
  // The vertical glyph points left and the horizontal one points down, each two pixels from its
  // centre.
  const QPolygon triangle = info.IsVertical
                                ? QPolygon({QPoint(cx, cy + 2), QPoint(cx, cy - 2), QPoint(cx - 2, cy)})
                                : QPolygon({QPoint(cx - 2, cy), QPoint(cx + 2, cy), QPoint(cx, cy + 2)});
  if (info.Enabled)
    canvas.FillPolygon(triangle, IsToolbarStyle(info) ? Q(MenuTextColor) : S(sciBtnText));
  else
    Embossed(canvas, triangle);
}

void TThmDefaultTheme::PaintFloatingFrame(TCanvas &canvas, const QRect &rect, const FloatingFrameInfo &info) {
  const QPoint border = info.FloatingBorderSize;
  if (info.RedrawPart & rdp::Border) {
    // The ring between the window's edge and its inside: a raised edge, the rest of the ring in button face.
    QRect edge = rect;
    // The raised edge shrinks edge. The four bands between it and inside are then filled with the
    // face colour, and each is skipped when it has no height or width.
    DrawEdge(canvas, edge, edRaised, efRect | efAdjust);
    const QRect inside = rect.adjusted(border.x(), border.y(), -border.x(), -border.y());
    const QColor face = S(sciBtnFace);
    if (inside.top() > edge.top())
      canvas.FillRect(Ltrb(edge.left(), edge.top(), Rx(edge), inside.top()), face);
    if (Bx(edge) > Bx(inside))
      canvas.FillRect(Ltrb(edge.left(), Bx(inside), Rx(edge), Bx(edge)), face);
    if (inside.left() > edge.left())
      canvas.FillRect(Ltrb(edge.left(), inside.top(), inside.left(), Bx(inside)), face);
    if (Rx(edge) > Rx(inside))
      canvas.FillRect(Ltrb(Rx(inside), inside.top(), Rx(edge), Bx(inside)), face);
  }
  if (!info.ShowCaption)
    return;
  const QPoint origin = rect.topLeft();
  const bool closeShown = info.CloseButtonState & cbs::Shown;
  if (info.RedrawPart & rdp::Caption) {
    // The full-width caption rect is used for the face-coloured row below it. The caption itself
    // is drawn narrower when the close button is shown.
    const QRect caption = FloatingCaptionRect(info, true, false).translated(origin);
    DrawSmallCaption(canvas, FloatingCaptionRect(info, true, closeShown).translated(origin), info.Caption, info.Active);
    canvas.FillRect(Ltrb(caption.left(), Bx(caption), Rx(caption), Bx(caption) + 1), S(sciBtnFace));
  }
  // The close button is also redrawn when only the caption is, since the caption drawing may cover
  // it.
  if (closeShown && (info.RedrawPart & (rdp::Caption | rdp::CloseButton))) {
    QRect square = FloatingCloseButtonRect(info, true).translated(origin);
    const TColor ring = SysColor(info.Active ? sciActiveCaption : sciInactiveCaption);
    // Two rings in the active or inactive caption colour are drawn before the button face.
    FrameRectWithColor(canvas, square, ring, true);
    FrameRectWithColor(canvas, square, ring, true);
    DrawCaptionButton(canvas, square, TCaptionButton::Close, info.CloseButtonState & cbs::Pushed);
  }
}

void TThmDefaultTheme::PaintEditBorder(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  const bool hot = info.Pushed || info.Selected || info.Hot();
  const bool framed = hot || (info.ItemOptions & ipo::DesignTime);
  QRect r = rect;
  if (IsEmbeddedToolbarType(info.ViewType)) {
    // Embedded edit boxes show a full sunken edge only when hot. Otherwise a flat outer edge is
    // drawn one pixel in, and the method stops there.
    if (hot) {
      DrawEdge(canvas, r, edSunken, efRect);
    } else {
      r.adjust(1, 1, -1, -1);
      DrawEdge(canvas, r, edSunkenOuter, efRect | efFlat);
    }
    return;
  }
  if (framed)
    DrawEdge(canvas, r, edSunkenOuter, efRect);
  // The inset is applied whether or not the sunken edge was drawn. It is followed by a
  // toolbar-colour ring and a window ring.
  r.adjust(1, 1, -1, -1);
  FrameRectWithColor(canvas, r, ToolbarColor, true);
  FrameRectWithColor(canvas, r, SysColor(sciWindow), true);
}

void TThmDefaultTheme::PaintItemImage(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                      const QImage &glyph) {
  QRect r = rect;
  if (info.Pushed || info.Selected)
    r.translate(1, 1);
  const bool popupMenuItem = IsPopupMenuItem(info);
  // Unless UseThemes is set, only popup-menu entries under FlatMenus get past this classic path.
  if ((popupMenuItem && !FlatMenus) || (!popupMenuItem && !UseThemes)) {
    DrawGlyph(canvas, r, glyph, info.Enabled);
    return;
  }
  // The background counts as dark when its weighted grey is below 100; popup menus never count as
  // dark.
  const bool dark =
      !IsPopupKind(info.ViewType, vt::PopupMenu) && IsDarkColor(ColorToRGB(ItemImageBackColor(info)), 100);
  // Disabled images are faded, resting images on a light face are blended at weight 178 into the
  // window colour, and the rest are drawn in contrast.
  if (!info.Enabled)
    DrawImageFaded(canvas, r, glyph, 0);
  else if (!info.Selected && !info.Pushed && info.HoverKind == 0 && !dark && !WhiteButtonFace && !LowColorDisplay)
    DrawImageBlended(canvas, r, glyph, 178, SysColor(sciWindow));
  else
    DrawImageContrast(canvas, r, glyph, dark);
}

void TThmDefaultTheme::PaintWindowButton(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                         int buttonKind) {
  static constexpr TCaptionButton kinds[4] = {TCaptionButton::Close, TCaptionButton::Minimise,
                                              TCaptionButton::Maximise, TCaptionButton::Restore};
  // Button kinds 0 to 3 map to close, minimise, maximise and restore; any other kind draws
  // nothing.
  if (buttonKind >= 0 && buttonKind < 4)
    DrawCaptionButton(canvas, rect, kinds[buttonKind], info.Pushed);
}

void TThmDefaultTheme::PaintMenuEntry(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  const bool hasColumn = info.ImageWidth > 0 || info.Selected;
  const bool split = info.ItemOptions & ipo::Combo;
  const int w = ThemeManager().System().MenuCheckWidth();
  QRect highlight = rect;
  // With an image or a tick, the highlight starts after the image column: IntegerMetric(32), which
  // is 1, plus PopupMargin.
  if (hasColumn)
    highlight.setLeft(rect.left() + IntegerMetric(32) + info.PopupMargin);
  // An enabled split entry leaves its arrow part, MenuCheckWidth wide, out of the highlight.
  if (split && info.Enabled)
    highlight.setRight(highlight.right() - w);
  PaintMenuEntryHighlight(canvas, highlight, info);
  if (split) {
    QRect arrow = Ltrb(Rx(rect) - w, rect.top(), Rx(rect), Bx(rect));
    // The arrow part is sunken while hovered. Otherwise a left-side line is drawn one pixel
    // further left: sunken when hot, etched when not.
    if (info.Enabled && info.HoverKind != 0) {
      DrawEdge(canvas, arrow, edSunkenOuter, efRect);
    } else {
      arrow.translate(-1, 0);
      DrawEdge(canvas, arrow, info.Hot() ? edSunkenOuter : edEtched, efLeft);
    }
  }
  if (info.ItemOptions & ipo::Submenu) {
    // A right-pointing triangle three pixels long, placed two thirds of the check width plus two
    // in from the right.
    const int cy = (rect.top() + Bx(rect)) / 2, x = Rx(rect) - w * 2 / 3 - 2;
    const QPolygon triangle({QPoint(x, cy - 3), QPoint(x, cy + 3), QPoint(x + 3, cy)});
    if (info.Enabled)
      canvas.FillPolygon(triangle, info.HoverKind == 0 || split ? Q(MenuTextColor) : S(sciHighlightText));
    else
      Embossed(canvas, triangle, info.HoverKind != 1);
  }
  // The image column, PopupMargin wide, looks like a button only when enabled and hovered or
  // ticked. Under flat menus it is filled with the toolbar colour first.
  if (info.Enabled && hasColumn && (info.HoverKind != 0 || info.Selected)) {
    const QRect column = Ltrb(rect.left(), rect.top(), rect.left() + info.PopupMargin, Bx(rect));
    if (FlatMenus)
      FillRectWithColor(canvas, column, ToolbarColor);
    PaintItemButton(canvas, column, info);
  }
}

void TThmDefaultTheme::PaintMenuEntryHighlight(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info) {
  if (info.Hot())
    canvas.FillRect(rect, S(sciHighlight));
}

void TThmDefaultTheme::PaintScrollArrowButton(TCanvas &canvas, const QRect &rect, int buttonType, bool hot) {
  static constexpr TArrowDirection directions[4] = {TArrowDirection::Up, TArrowDirection::Down,
                                                    TArrowDirection::Left, TArrowDirection::Right};
  // Button types 1 to 4 index directions from zero; any other type draws nothing.
  if (buttonType >= 1 && buttonType <= 4)
    DrawScrollButton(canvas, rect, directions[buttonType - 1], hot, false);
}

void TThmDefaultTheme::PaintPopupFrame(TCanvas &canvas, const QRect &rect, const PopupFrameInfo &info) {
  QRect r = rect;
  // Each colour in turn is applied to the same r, the rect that DrawEdge with efAdjust has already
  // worked on in the last branch.
  auto rings = [&](std::initializer_list<TColor> colors) {
    for (TColor color : colors)
      FrameRectWithColor(canvas, r, color, true);
  };
  if (IsPopupKind(info.ViewType, vt::ListPopup)) {
    rings({SysColor(sciWindowFrame), SysColor(sciWindow), SysColor(sciWindow)});
  } else if (FlatMenus && !IsPopupKind(info.ViewType, vt::ToolBoxPopup)) {
    rings({SysColor(sciBtnShadow), MenuBackColor, MenuBackColor});
  } else {
    DrawEdge(canvas, r, edRaised, efRect | efAdjust);
    rings({IsPopupKind(info.ViewType, vt::ToolBoxPopup) ? ToolbarColor : MenuBackColor});
  }
}

void TThmDefaultTheme::PaintSeparatorLine(TCanvas &canvas, const QRect &rect, const ItemPaintInfo &info,
                                          bool horizontal, bool lineSeparator) {
  if (!info.Enabled)
    return;
  // A plain separator has no inset. A line separator is inset 1 when floating and 4 otherwise, and
  // horizontal menu separators are inset 12.
  int n = !lineSeparator ? 0 : (info.ViewType & vt::Floating) ? 1 : 4;
  if (horizontal && !IsToolbarStyle(info))
    n = 12;
  if (horizontal) {
    // The line is two pixels thick, starting one pixel above or left of the centre.
    const int y = (rect.top() + Bx(rect)) / 2 - 1;
    QRect line = Ltrb(rect.left() + n, y, Rx(rect) - n, y + 2);
    DrawEdge(canvas, line, edEtched, efTop);
  } else {
    const int x = (rect.left() + Rx(rect)) / 2 - 1;
    QRect line = Ltrb(x, rect.top() + n, x + 2, Bx(rect) - n);
    DrawEdge(canvas, line, edEtched, efLeft);
  }
}

void TThmDefaultTheme::PaintToolbarFrame(TCanvas &canvas, const QRect &rect, const ToolbarFrameInfo &info) {
  FillRectWithColor(canvas, rect, ViewBackColor(info.ViewType));
  if (info.BorderStyle == 1) {
    QRect border = rect;
    DrawEdge(canvas, border, edRaisedInner, efRect | efAdjust);
  }
  // The drag strip is size deep and spans the client width or height, starting at the border
  // offset.
  const int size = ToolbarDragHandleSize(info);
  if (!info.AllowDrag)
    return;
  const QPoint origin = rect.topLeft() + info.BorderSize;
  const QRect strip = info.IsVertical ? QRect(origin, QSize(info.ClientWidth, size))
                                      : QRect(origin, QSize(size, info.ClientHeight));
  const bool close = info.CloseButtonState & cbs::Shown;
  if (info.DragHandleStyle != 1) {
    // DragHandleStyle 1 draws no bars. Style 0 draws two bars starting at 2, or 3 with a close
    // button. Other styles draw one bar starting at 2, or 5 with a close button. Bars are three
    // pixels thick and three apart.
    const int n = info.DragHandleStyle == 0 ? (close ? 3 : 2) : (close ? 5 : 2);
    const int bars = info.DragHandleStyle == 0 ? 2 : 1;
    for (int i = 0; i < bars; ++i) {
      const int at = n + 3 * i;
      // With a close button, each bar stops size - 2 from the strip's far side to leave room for
      // it. A bar left empty is skipped.
      QRect bar = info.IsVertical
                      ? Ltrb(strip.left() + 1, strip.top() + at, close ? Rx(strip) - size + 2 : Rx(strip) - 1,
                             strip.top() + at + 3)
                      : Ltrb(strip.left() + at, close ? strip.top() + size - 2 : strip.top() + 1, strip.left() + at + 3,
                             Bx(strip) - 1);
      if (bar.isEmpty())
        continue;
      QRect edge = bar;
      DrawEdge(canvas, edge, edRaisedInner, efRect);
      // bar.bottom() is inclusive, so this sets the bar's lowest-left pixel to highlight.
      canvas.FillRect(QRect(bar.left(), bar.bottom(), 1, 1), S(sciBtnHighlight));
    }
  }
  if (!close)
    return;
  // The button rect is moved into canvas coordinates and trimmed by two pixels at the right and
  // bottom. The 7-by-7 glyph is centred with an offset of 6 across.
  QRect button = ToolbarCloseButtonRect(info).translated(rect.topLeft()).adjusted(0, 0, -2, -2);
  const bool pushed = info.CloseButtonState & cbs::Pushed;
  QRect edge = button;
  if (pushed)
    DrawEdge(canvas, edge, edSunkenOuter, efRect);
  else if (info.CloseButtonState & cbs::Hot)
    DrawEdge(canvas, edge, edRaisedInner, efRect);
  if (pushed)
    button.translate(1, 1);
  StampGlyph(canvas, QPoint((button.left() + Rx(button) - 6) / 2, (button.top() + Bx(button) - 7) / 2),
             ToolbarCloseGlyph, 7, 7, S(sciBtnText));
}

void TThmDefaultTheme::PaintCheckControl(TCanvas &canvas, const QRect &rect, int kind, int state, int) {
  const bool radio = kind == 2;
  const bool disabled = state & cks::Disabled, pushed = state & cks::Pushed;
  // An enabled control that is hot or pushed is drawn as a full button. A pushed state also shows
  // as set there.
  if (!disabled && (state & (cks::Hot | cks::Pushed))) {
    DrawCheckButton(canvas, rect, radio, state & (cks::Set | cks::Mixed | cks::Pushed));
    return;
  }
  const QColor frame = S(sciBtnShadow);
  if (!radio) {
    // Past the early return, pushed only comes with disabled, and both show the face colour. A
    // mixed state is dithered from window and face colours.
    QRect r = rect.adjusted(1, 1, -1, -1);
    FrameRectWithColor(canvas, r, SysColor(sciBtnShadow), true);
    if (disabled || pushed)
      canvas.FillRect(r, S(sciBtnFace));
    else if (state & cks::Mixed)
      FillRectWithDitherPattern(canvas, r, SysColor(sciWindow), SysColor(sciBtnFace));
    else
      canvas.FillRect(r, S(sciWindow));
    if (state & (cks::Set | cks::Mixed)) {
      const int cx = (rect.left() + Rx(rect)) / 2 - 1, cy = (rect.top() + Bx(rect)) / 2;
      // The mark is grey when disabled, shadow when mixed and text otherwise.
      const QColor ink = disabled ? S(sciGrayText) : (state & cks::Mixed) ? S(sciBtnShadow) : S(sciBtnText);
      canvas.FillPolygon(QPolygon({QPoint(cx - 2, cy + 1), QPoint(cx, cy + 3), QPoint(cx + 4, cy - 1),
                                   QPoint(cx + 4, cy - 3), QPoint(cx, cy + 1), QPoint(cx - 2, cy - 1)}),
                         ink);
    }
    return;
  }
  // A rounded square: its corners cut.
  auto rounded = [](const QRect &r) {
    // Corners are cut by a third of the shorter side, at most 3: a 13 by 13 box cuts 3, a 7 by 7
    // box cuts 2. A radio button ignores the mixed state.
    const int c = qMin(3, qMin(r.width(), r.height()) / 3);
    return QPolygon({QPoint(r.left() + c, r.top()), QPoint(r.right() - c, r.top()), QPoint(r.right(), r.top() + c),
                     QPoint(r.right(), r.bottom() - c), QPoint(r.right() - c, r.bottom()),
                     QPoint(r.left() + c, r.bottom()), QPoint(r.left(), r.bottom() - c), QPoint(r.left(), r.top() + c)});
  };
  canvas.FillPolygon(rounded(rect), frame);
  canvas.FillPolygon(rounded(rect.adjusted(1, 1, -1, -1)), disabled || pushed ? S(sciBtnFace) : S(sciWindow));
  if (state & cks::Set)
    canvas.FillPolygon(rounded(rect.adjusted(3, 3, -3, -3)), S(sciBtnText));
}

void TThmDefaultTheme::PaintStatusBarPart(TCanvas &canvas, const QRect &rect, int part) {
  switch (part) {
  case 0: canvas.FillRect(rect, S(sciBtnFace)); return;
  case 1:
  case 2: {
    QRect r = rect;
    // Parts 1 and 2 both get shadow and highlight frame lines; part 1 is trimmed two pixels on the
    // right first.
    if (part == 1)
      r.adjust(0, 0, -2, 0);
    DrawFrameLines(canvas, r, SysColor(sciBtnShadow), SysColor(sciBtnHighlight));
    return;
  }
  case 3: {
    const int side = qMin(rect.width(), rect.height());
    static const TColor large[] = {SysColor(sciBtnFace), SysColor(sciBtnShadow), SysColor(sciBtnShadow),
                                   SysColor(sciBtnHighlight)};
    static const TColor medium[] = {SysColor(sciBtnShadow), SysColor(sciBtnShadow), SysColor(sciBtnHighlight)};
    static const TColor small[] = {SysColor(sciBtnFace), SysColor(sciBtnShadow), SysColor(sciBtnHighlight)};
    static const TColor tiny[] = {SysColor(sciBtnShadow), SysColor(sciBtnHighlight)};
    // The grip's colour pattern depends on the shorter side: four colours above 14, three from 9
    // to 14 (two patterns), two below 9.
    const TColor *colors = side > 14 ? large : side >= 12 ? medium : side >= 9 ? small : tiny;
    const int count = side > 14 ? 4 : side >= 12 ? 3 : side >= 9 ? 3 : 2;
    const int r = Rx(rect), b = Bx(rect);
    int n = 0;
    // Three repeats of the pattern, each line one pixel further from the corner, so n ends at 3 ×
    // count: a 16-pixel grip draws 12 lines.
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < count; ++c, ++n)
        DrawLineWithColor(canvas, r - n - 2, b - 2, r - 1, b - n - 3, colors[c]);
    // The bottom row and the right column, n pixels long, are refilled with the face colour over
    // the lines' ends.
    canvas.FillRect(Ltrb(r - n, b - 1, r, b), S(sciBtnFace));
    canvas.FillRect(Ltrb(r - 1, b - n, r, b), S(sciBtnFace));
    return;
  }
  default: return;
  }
}

// PaintEditBox reads index 60 and PaintMenuEntry index 32. Any index not listed returns -1.
int TThmDefaultTheme::IntegerMetric(int index) {
  switch (index) {
  case 10: return 11;
  case 20: return 8;
  case 21: return 3;
  case 30: return 2;
  case 31: return 0;
  case 32: return 1;
  case 33: return 2;
  case 34: return 3;
  case 36: return 2;
  case 37: return 4;
  case 40: return 6;
  case 60: return 2;
  case 61: return 2;
  case 62: return 1;
  case 64: return 4;
  case 65: return 13;
  default: return -1;
  }
}

// Only indices 3 and 6 are always true. Index 5 follows UseThemes, and every other index is false.
bool TThmDefaultTheme::BooleanMetric(int index) {
  switch (index) {
  case 3:
  case 6: return true;
  case 5: return UseThemes;
  default: return false;
  }
}

} // namespace qel::toolbars
