// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/widgets/StyledButtonLook.h"

#include "common/Rounding.h"

#include <algorithm>

namespace styledbutton {
namespace {

// Red is the lowest byte, green the next and blue the third, the same order shiftColor uses to
// rebuild a colour as r + 256 * g + 65536 * b.
int red(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
int green(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

enum class CaptionMode { Up = 0, UpOver = 1, Down = 2, Engraved = 3, Shadow = 4, Faded = 5, Etched = 6, Carved = 7 };

/// Collects the shapes of one look in drawing order.
class LookBuilder {
public:
    // Holds references to the inputs and their colour roles, so the LookInputs must outlive the
    // builder; computeLook uses each builder for one build() call.
    explicit LookBuilder(const LookInputs& in) : m_in(in), c(in.colours), W(in.width), H(in.height) {}

    // Every shade used in a look goes through here so that softBevel halves the delta in one
    // place.
    COLORREF shift(COLORREF colour, int delta, bool proportionalBlue = false) const {
        return shiftColor(colour, delta, proportionalBlue, m_in.softBevel);
    }
    COLORREF fromBase(int delta) const { return shift(c.base, delta, true); }

    void fill(const QRect& r, COLORREF colour) {
        // Empty or negative rectangles are dropped, so lines and frames that collapse on a very
        // small button add no shapes.
        if (r.width() <= 0 || r.height() <= 0)
            return;
        Shape s;
        s.kind = Shape::Kind::Fill;
        s.rect = r;
        s.colour = colour;
        m_shapes.push_back(s);
    }
    /// A 1-pixel line from (x1, y1) to (x2, y2), the end point not drawn. Only straight lines occur.
    void line(int x1, int y1, int x2, int y2, COLORREF colour) {
        // A leftward or upward line covers the pixels after the end point up to the start, so the
        // end point is excluded either way; e.g. line(5, 0, 2, 0) fills x 3 to 5. A line that is
        // neither horizontal nor vertical adds nothing.
        if (y1 == y2)
            fill(x2 >= x1 ? QRect(x1, y1, x2 - x1, 1) : QRect(x2 + 1, y1, x1 - x2, 1), colour);
        else if (x1 == x2)
            fill(y2 >= y1 ? QRect(x1, y1, 1, y2 - y1) : QRect(x1, y2 + 1, 1, y1 - y2), colour);
    }
    // Right and bottom are exclusive; the four one-pixel edges overlap at the corner pixels.
    void frame(int left, int top, int right, int bottom, COLORREF colour) {
        const int w = right - left;
        const int h = bottom - top;
        if (w <= 0 || h <= 0)
            return;
        fill(QRect(left, top, w, 1), colour);
        fill(QRect(left, bottom - 1, w, 1), colour);
        fill(QRect(left, top, 1, h), colour);
        fill(QRect(right - 1, top, 1, h), colour);
    }
    void pixel(int x, int y, COLORREF colour) { fill(QRect(x, y, 1, 1), colour); }
    // Marks the pixels one step inside each corner of the whole button; the styles call this after
    // their frame.
    void corners(COLORREF colour) {
        pixel(1, 1, colour);
        pixel(1, H - 2, colour);
        pixel(W - 2, 1, colour);
        pixel(W - 2, H - 2, colour);
    }
    void ellipse(const QRect& r, COLORREF fillColour, COLORREF outline) {
        if (r.isEmpty())
            return;
        Shape s;
        s.kind = Shape::Kind::Ellipse;
        s.rect = r;
        s.colour = fillColour;
        s.outline = outline;
        m_shapes.push_back(s);
    }
    void text(const Edges& r, COLORREF colour) {
        Shape s;
        s.kind = Shape::Kind::Caption;
        s.rect = r.toRect();
        s.colour = colour;
        // Only the default button of style 14 gets a bold caption.
        s.bold = m_in.buttonType == 14 && m_in.isDefault;
        m_shapes.push_back(s);
    }
    void focusRectangle() {
        // A focus rectangle needs all three of showFocusRect, focus and enabled; its place comes
        // from focusRect for the button type.
        if (!(m_in.showFocusRect && m_in.hasFocus && m_in.enabled))
            return;
        const QRect r = focusRect(m_in.buttonType, W, H).toRect();
        if (r.width() <= 0 || r.height() <= 0)
            return;
        Shape s;
        s.kind = Shape::Kind::FocusRect;
        s.rect = r;
        m_shapes.push_back(s);
    }

    /// The raised or sunken two-pixel bevel of the classic button.
    void bevel(bool sunken, int inset) {
        // Right and bottom are exclusive. The top and left lines stop one pixel short, so the
        // bottom-right colours keep the top-right and bottom-left corner pixels.
        const int l = inset, t = inset, r = W - inset, b = H - inset;
        const COLORREF outerTL = sunken ? c.shadow : c.highlight;
        const COLORREF innerTL = sunken ? c.darkShadow : c.light;
        const COLORREF outerBR = sunken ? c.highlight : c.darkShadow;
        const COLORREF innerBR = sunken ? c.light : c.shadow;
        line(l, b - 1, r, b - 1, outerBR);
        line(r - 1, t, r - 1, b, outerBR);
        line(l + 1, b - 2, r - 1, b - 2, innerBR);
        line(r - 2, t + 1, r - 2, b - 1, innerBR);
        line(l, t, r - 1, t, outerTL);
        line(l, t, l, b - 1, outerTL);
        line(l + 1, t + 1, r - 2, t + 1, innerTL);
        line(l + 1, t + 1, l + 1, b - 2, innerTL);
    }
    /// A one-pixel bevel around the client area.
    void thinBevel(bool sunken, COLORREF lightColour, COLORREF darkColour) {
        // Same corner rule as bevel, but a single ring on the button's outer edge.
        const COLORREF tl = sunken ? darkColour : lightColour;
        const COLORREF br = sunken ? lightColour : darkColour;
        line(0, H - 1, W, H - 1, br);
        line(W - 1, 0, W - 1, H, br);
        line(0, 0, W - 1, 0, tl);
        line(0, 0, 0, H - 1, tl);
    }
    /// A two-pixel bevel in two colours (style 6 and style 1).
    void doubleBevel(bool sunken, int inset, COLORREF lightColour, COLORREF darkColour) {
        const COLORREF tl = sunken ? darkColour : lightColour;
        const COLORREF br = sunken ? lightColour : darkColour;
        // Draws two nested rings one pixel apart in the same pair of colours, giving a two-pixel
        // bevel without the four separate shades of bevel().
        for (int k = 0; k < 2; ++k) {
            const int l = inset + k, t = inset + k, r = W - inset - k, b = H - inset - k;
            line(l, b - 1, r, b - 1, br);
            line(r - 1, t, r - 1, b, br);
            line(l, t, r - 1, t, tl);
            line(l, t, l, b - 1, tl);
        }
    }

    COLORREF effectSource(CaptionMode mode) const {
        const int t = m_in.buttonType;
        // Styles 3, 4 and 14 take their effect shades from the base colour; style 9 under the
        // pointer, outside scheme 2, takes them from the light selection colour; all others from
        // the face.
        if (t == 3 || t == 4 || t == 14)
            return c.base;
        if (t == 9 && mode == CaptionMode::UpOver && m_in.scheme != 2)
            return c.lightSelection;
        return c.face;
    }
    void captionEffect(const Edges& r, CaptionMode mode) {
        const int fx = m_in.specialEffect;
        // Effect 2 puts a lighter copy one pixel down-right and a darker copy one pixel up-left,
        // effect 1 the reverse, and any other positive value only a darker copy down-right. The
        // copies are added before the caption so the caption lies on top.
        if (fx <= 0)
            return;
        const COLORREF source = effectSource(mode);
        if (fx == 2) {
            text(r.moved(1, 1), shift(source, 40));
            text(r.moved(-1, -1), shift(source, -40));
        } else if (fx == 1) {
            text(r.moved(1, 1), shift(source, -40));
            text(r.moved(-1, -1), shift(source, 40));
        } else {
            text(r.moved(1, 1), shift(source, -40));
        }
    }
    void caption(CaptionMode mode) {
        // The mode is recorded even when no caption is drawn, so pictures() can repeat the same
        // caption over a centred picture; style 10 never draws a caption.
        m_lastMode = mode;
        if (!m_in.hasCaption || m_in.buttonType == 10)
            return;
        const Edges& up = m_in.layout.caption;
        const Edges& pressed = m_in.layout.pressed;
        switch (mode) {
        case CaptionMode::Up:
            captionEffect(up, mode);
            text(up, c.text);
            break;
        case CaptionMode::UpOver:
            captionEffect(up, mode);
            text(up, c.textOver);
            break;
        case CaptionMode::Down:
            captionEffect(pressed, mode);
            // The pressed caption of style 4 uses the light colour, all other styles the hover
            // text colour.
            text(pressed, m_in.buttonType == 4 ? c.light : c.textOver);
            break;
        case CaptionMode::Engraved:
            // The disabled modes pair a light copy at the pressed place (one pixel down-right)
            // with a darker one at the normal place.
            text(pressed, c.highlight);
            text(up, c.shadow);
            break;
        case CaptionMode::Shadow:
            text(up, c.shadow);
            break;
        case CaptionMode::Faded:
            // The faded caption is the base colour darkened by 104, with blue scaled in
            // proportion.
            text(up, fromBase(-104));
            break;
        case CaptionMode::Etched:
            text(pressed, c.highlight);
            text(up, c.face);
            break;
        case CaptionMode::Carved:
            text(pressed, shift(c.shadow, -50));
            text(up, c.highlight);
            break;
        }
    }
    void enabledCaption() {
        if (m_in.down)
            caption(CaptionMode::Down);
        else
            caption(m_in.over ? CaptionMode::UpOver : CaptionMode::Up);
    }

    void picture(QPoint at, bool over, PictureMode mode, COLORREF tint = 0, bool darkOnly = false) {
        Shape s;
        s.kind = Shape::Kind::Picture;
        s.at = at;
        s.overPicture = over;
        s.mode = mode;
        s.colour = tint;
        s.darkPixelsOnly = darkOnly;
        m_shapes.push_back(s);
    }
    // moved shifts both effect copies along with a pressed picture; the tints are taken from the
    // base colour, unlike captionEffect's source colour.
    void pictureEffect(QPoint at, bool over, int moved) {
        const int fx = m_in.specialEffect;
        const QPoint plus = at + QPoint(1 + moved, 1 + moved);
        const QPoint minus = at + QPoint(-1 + moved, -1 + moved);
        if (fx == 2) {
            picture(plus, over, PictureMode::Tint, fromBase(40));
            picture(minus, over, PictureMode::Tint, fromBase(-40));
        } else if (fx == 1) {
            picture(plus, over, PictureMode::Tint, fromBase(-40));
            picture(minus, over, PictureMode::Tint, fromBase(40));
        } else if (fx >= 3) {
            picture(plus, over, PictureMode::Tint, fromBase(-40));
        }
    }
    void pictures() {
        if (!m_in.hasPicture)
            return;
        const QPoint at = m_in.layout.picture;
        const QPoint pressed = at + QPoint(1, 1);
        const bool style3 = m_in.buttonType == 3;
        // Disabled: style 3 greys the picture at the pressed place; the classic styles stamp its
        // dark pixels in the highlight colour down-right and then in the shadow colour on top;
        // other types blend it.
        if (!m_in.enabled) {
            if (style3) {
                picture(pressed, false, PictureMode::Grey);
            } else if (usesClassicDisabledLook()) {
                picture(pressed, false, PictureMode::Tint, c.highlight, true);
                picture(at, false, PictureMode::Tint, c.shadow, true);
            } else {
                picture(at, false, PictureMode::Blend);
            }
        } else if (m_in.down) {
            // A pressed button with a hover picture shows that picture at the pressed place with
            // no effect copies.
            if (m_in.hasPictureOver) {
                picture(pressed, true, PictureMode::Own);
            } else {
                if (style3)
                    pictureEffect(at, false, 1);
                picture(pressed, false, PictureMode::Own);
            }
        } else if (m_in.over) {
            if (style3)
                pictureEffect(at, m_in.hasPictureOver, 0);
            picture(at, m_in.hasPictureOver, PictureMode::Own);
        } else {
            if (style3)
                pictureEffect(at, false, 0);
            // The greyscale picture is used only in the plain up state; hover and pressed show the
            // picture's own colours.
            picture(at, false, m_in.useGreyscale ? PictureMode::Grey : PictureMode::Own);
        }
        // With the picture centred over the caption (position 4), the caption is added again after
        // the picture so it stays readable above it.
        if (m_in.picturePosition == 4)
            caption(m_lastMode);
    }
    // build() draws unknown types as style 2, but only the types listed here get the two-tone
    // disabled picture; others blend it.
    bool usesClassicDisabledLook() const {
        switch (m_in.buttonType) {
        case 1:
        case 2:
        case 6:
        case 7:
        case 8:
        case 11:
        case 12:
            return true;
        default:
            return false;
        }
    }

    void style3() {
        // The disabled style 3 look is flat: a dim fill, the faded caption, then an outline and
        // softened corners.
        if (!m_in.enabled) {
            fill(QRect(0, 0, W, H), fromBase(-24));
            caption(CaptionMode::Faded);
            frame(0, 0, W, H, fromBase(-84));
            corners(fromBase(-72));
            return;
        }
        // s scales the gradient to the height, so the darkening reaches about 25 at the far row
        // whatever H is; with H = 25, s is 1 and row i is shifted by -i.
        const float s = 25.0f / static_cast<float>(H);
        // These outline and corner colours are fixed and do not follow the scheme.
        const COLORREF outline = colours::rgb(0, 60, 115);
        const COLORREF corner = colours::rgb(16, 77, 123);
        if (m_in.down) {
            const COLORREF b = fromBase(-32);
            // Pressed rows go from the bottom upward, so the darkest shade lands on the top row,
            // the reverse of the up state.
            for (int i = 1; i <= H; ++i)
                line(0, H - i, W, H - i, shift(b, gradientStep(s, i), true));
            caption(CaptionMode::Down);
            frame(0, 0, W, H, outline);
            corners(corner);
            line(2, H - 2, W - 2, H - 2, shift(b, 16, true));
            line(1, H - 3, W - 2, H - 3, shift(b, 10, true));
            line(W - 2, 2, W - 2, H - 2, shift(b, 5, true));
            line(W - 3, 3, W - 3, H - 3, c.base);
            line(2, 1, W - 2, 1, shift(b, -32, true));
            line(1, 2, W - 2, 2, shift(b, -24, true));
            line(1, 2, 1, H - 2, shift(b, -32, true));
            line(2, 2, 2, H - 2, shift(b, -22, true));
            return;
        }
        for (int i = 1; i <= H; ++i)
            line(0, i, W, i, shift(c.base, gradientStep(s, i), true));
        caption(m_in.over ? CaptionMode::UpOver : CaptionMode::Up);
        frame(0, 0, W, H, outline);
        corners(corner);
        // Hover takes precedence over focus or default; each ring uses fixed colour values.
        if (m_in.over) {
            ring(0x31B2FFu, 0x0096E7u, 0xCEF3FFu, 0x8CDBFFu, 0x6BCBFFu);
        } else if (m_in.showFocusRect && (m_in.hasFocus || m_in.isDefault)) {
            ring(0xE7AE8Cu, 0xEF826Bu, 0xFFE7CEu, 0xF7D7BDu, 0xF0D1B5u);
        } else {
            // The resting look is an inner bevel of base shades, darker along the bottom and
            // right, lighter along the top.
            line(2, H - 2, W - 2, H - 2, fromBase(-48));
            line(1, H - 3, W - 2, H - 3, fromBase(-32));
            line(W - 2, 2, W - 2, H - 2, fromBase(-36));
            line(W - 3, 3, W - 3, H - 3, fromBase(-24));
            line(2, 1, W - 2, 1, fromBase(16));
            line(1, 2, W - 2, 2, fromBase(10));
            line(1, 2, 1, H - 2, fromBase(-5));
            line(2, 3, 2, H - 3, fromBase(-10));
        }
    }
    static int gradientStep(float s, int i) {
        // Single precision throughout, as the step is stored.
        const float step = -s * static_cast<float>(i);
        // The product is kept in float before rounding, so the step per row matches the stored
        // float scale; e.g. s = 1 and i = 7 give -7.
        return static_cast<int>(rounding::roundHalfEven(step));
    }
    void ring(COLORREF outer, COLORREF bottom, COLORREF top, COLORREF second, COLORREF sides) {
        // The ring's outer frame is inset one pixel at the sides and two at top and bottom, with
        // the inner lines drawn over it.
        frame(1, 2, W - 1, H - 2, outer);
        line(2, H - 2, W - 2, H - 2, bottom);
        line(2, 1, W - 2, 1, top);
        line(1, 2, W - 1, 2, second);
        line(2, 3, 2, H - 3, sides);
        line(W - 3, 3, W - 3, H - 3, sides);
    }

    void style1() {
        // Style 1 draws a dark outline and fits the two-pixel bevel inside it; disabled, the bevel
        // stays raised under an engraved caption.
        frame(0, 0, W, H, c.darkShadow);
        if (!m_in.enabled) {
            doubleBevel(false, 1, c.highlight, c.shadow);
            caption(CaptionMode::Engraved);
            return;
        }
        doubleBevel(m_in.down, 1, c.highlight, c.shadow);
        enabledCaption();
        focusRectangle();
    }
    void style2() {
        // A default button gets an extra dark outline and its bevel moves in by one pixel;
        // pressed, it shows two flat frames instead of a sunken bevel.
        const bool outlined = m_in.isDefault;
        if (!m_in.enabled) {
            bevel(false, 0);
            caption(CaptionMode::Engraved);
            return;
        }
        if (m_in.down && outlined) {
            frame(0, 0, W, H, c.darkShadow);
            frame(1, 1, W - 1, H - 1, c.shadow);
        } else {
            if (outlined)
                frame(0, 0, W, H, c.darkShadow);
            bevel(m_in.down, outlined ? 1 : 0);
        }
        enabledCaption();
        focusRectangle();
    }
    void style4() {
        if (!m_in.enabled) {
            fill(QRect(0, 0, W, H), shift(c.face, 24));
            frame(0, 0, W, H, c.shadow);
            caption(CaptionMode::Carved);
            return;
        }
        // Pressed: darker shades of the shadow colour, under a caption in the light colour.
        fill(QRect(0, 0, W, H), m_in.down ? shift(c.shadow, -16) : c.base);
        frame(0, 0, W, H, c.darkShadow);
        corners(c.shadow);
        const COLORREF tl = m_in.down ? shift(c.shadow, -48) : c.highlight;
        // Hover only changes the bottom-right edge, to the selection colour; pressed, both edges
        // become shades of the shadow colour.
        const COLORREF br = m_in.down ? shift(c.shadow, 24) : (m_in.over ? c.selection : c.shadow);
        line(2, 1, W - 2, 1, tl);
        line(1, 2, 1, H - 2, tl);
        line(2, H - 2, W - 2, H - 2, br);
        line(W - 2, 2, W - 2, H - 2, br);
        enabledCaption();
        focusRectangle();
    }
    void style5() {
        if (!m_in.enabled) {
            frame(0, 0, W, H, c.shadow);
            caption(CaptionMode::Shadow);
            return;
        }
        // Unpressed, the face is lightened by 12 and the inner frame is in the highlight colour;
        // pressed, the plain face with a shadow inner frame looks pushed in.
        fill(QRect(0, 0, W, H), m_in.down ? c.face : shift(c.face, 12));
        frame(1, 1, W - 1, H - 1, m_in.down ? c.shadow : c.highlight);
        frame(0, 0, W, H, shift(c.shadow, -26));
        enabledCaption();
        if (m_in.showFocusRect && m_in.hasFocus) {
            // Style 5 draws its own focus frame two pixels outside the caption, following the
            // pressed caption, instead of calling focusRectangle.
            const Edges r = (m_in.down ? m_in.layout.pressed : m_in.layout.caption);
            frame(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2, colours::rgb(0x99, 0x99, 0xCC));
        }
    }
    void style6() {
        if (!m_in.enabled) {
            doubleBevel(false, 0, shift(c.light, 8), c.shadow);
            caption(CaptionMode::Engraved);
            return;
        }
        doubleBevel(m_in.down, 0, shift(c.light, 8), c.shadow);
        enabledCaption();
        focusRectangle();
    }
    void style7or8() {
        // Style 7 shows its thin raised bevel at rest; style 8 shows it only under the pointer,
        // and both sink it when pressed.
        const bool always = m_in.buttonType == 7;
        if (!m_in.enabled) {
            if (always)
                thinBevel(false, c.highlight, c.shadow);
            caption(CaptionMode::Engraved);
            return;
        }
        if (m_in.down)
            thinBevel(true, c.highlight, c.shadow);
        else if (always || m_in.over)
            thinBevel(false, c.highlight, c.shadow);
        enabledCaption();
        focusRectangle();
    }
    void style9() {
        if (!m_in.enabled) {
            caption(CaptionMode::Shadow);
            return;
        }
        // Style 9 is flat until hovered or pressed, then fills with the light selection colour
        // (darker when pressed) inside a selection frame.
        if (m_in.down) {
            fill(QRect(0, 0, W, H), shift(c.lightSelection, -24));
            frame(0, 0, W, H, c.selection);
        } else if (m_in.over) {
            fill(QRect(0, 0, W, H), c.lightSelection);
            frame(0, 0, W, H, c.selection);
        }
        enabledCaption();
        focusRectangle();
    }
    void style12() {
        if (!m_in.enabled) {
            caption(CaptionMode::Engraved);
            return;
        }
        // Style 12 behaves like style 8 but with the two-pixel classic bevel.
        if (m_in.down)
            bevel(true, 0);
        else if (m_in.over)
            bevel(false, 0);
        enabledCaption();
        focusRectangle();
    }
    void style13() {
        const QRect whole(0, 0, W, H);
        if (!m_in.enabled) {
            ellipse(whole, c.face, c.shadow);
            caption(CaptionMode::Shadow);
            return;
        }
        if (m_in.down)
            ellipse(whole, shift(c.face, -16), c.darkShadow);
        else
            ellipse(whole, c.face, m_in.over ? c.shadow : c.face);
        enabledCaption();
        focusRectangle();
    }
    void style14() {
        if (!m_in.enabled) {
            frame(0, 0, W, H, c.shadow);
            caption(CaptionMode::Carved);
            return;
        }
        // Hovered and not pressed, style 14 is a flat light fill; otherwise a vertical gradient
        // darkens the highlight by up to 58, reversed when pressed.
        if (m_in.over && !m_in.down) {
            fill(QRect(0, 0, W, H), c.light);
        } else {
            for (int y = 0; y < H; ++y) {
                // e.g. H = 30 unpressed: row 0 has step 0, row 15 has 58 * 15 / 29 = 30 and row 29
                // has 58. max(1, H - 1) keeps a one-pixel height from dividing by zero.
                const int step = (58 * (m_in.down ? H - 1 - y : y)) / std::max(1, H - 1);
                line(0, y, W, y, shift(c.highlight, -step));
            }
        }
        frame(0, 0, W, H, shift(c.shadow, -32));
        corners(c.shadow);
        line(2, 1, W - 2, 1, c.highlight);
        line(1, 2, 1, H - 2, c.highlight);
        enabledCaption();
        focusRectangle();
    }

    std::vector<Shape> build() {
        // A zero or negative size yields no shapes at all, not even the caption or picture.
        if (W <= 0 || H <= 0)
            return {};
        // Every type but 11 starts with a full face fill; scheme 2 uses its hover face while the
        // pointer is over the button.
        if (m_in.buttonType != 11)
            fill(QRect(0, 0, W, H), m_in.scheme == 2 && m_in.over ? c.faceOver : c.face);
        // Type 2 and any unrecognised type go to style2; type 10 adds nothing beyond the face fill
        // and the picture.
        switch (m_in.buttonType) {
        case 1:
            style1();
            break;
        case 3:
            style3();
            break;
        case 4:
            style4();
            break;
        case 5:
            style5();
            break;
        case 6:
            style6();
            break;
        case 7:
        case 8:
            style7or8();
            break;
        case 9:
            style9();
            break;
        case 10:
            break;
        case 11:
            if (m_in.enabled) {
                enabledCaption();
                focusRectangle();
            } else {
                caption(CaptionMode::Engraved);
            }
            break;
        case 12:
            style12();
            break;
        case 13:
            style13();
            break;
        case 14:
            style14();
            break;
        default:
            style2();
            break;
        }
        // Pictures come after each style's shapes, so they lie on top of the bevels and the
        // caption.
        pictures();
        return std::move(m_shapes);
    }

private:
    const LookInputs& m_in;
    const ColourRoles& c;
    const int W;
    const int H;
    std::vector<Shape> m_shapes;
    CaptionMode m_lastMode = CaptionMode::Up;
};

} // namespace

// softBevel halves the delta, truncating toward zero. Proportional blue moves blue by b * delta /
// 192; e.g. b = 96 and delta 48 give 120 while red and green rise by the full 48. Only the bound
// in the direction of the shift is clamped.
COLORREF shiftColor(COLORREF colour, int delta, bool proportionalBlue, bool softBevel) {
    if (softBevel)
        delta /= 2;
    int r = red(colour) + delta;
    int g = green(colour) + delta;
    int b = blue(colour);
    b += proportionalBlue ? (b * delta) / 192 : delta;
    if (delta > 0) {
        r = std::min(r, 255);
        g = std::min(g, 255);
        b = std::min(b, 255);
    } else if (delta < 0) {
        r = std::max(r, 0);
        g = std::max(g, 0);
        b = std::max(b, 0);
    }
    return static_cast<COLORREF>(r + 256 * g + 65536 * b);
}

COLORREF lightSelectionOf(COLORREF selection) {
    // Maps each channel from 0..255 into 176..255; e.g. 0 becomes 176 and 128 becomes 176 + 10112
    // / 255 = 215.
    const auto lighten = [](int ch) { return 176 + ch * 79 / 255; };
    return colours::rgb(lighten(red(selection)), lighten(green(selection)), lighten(blue(selection)));
}

ColourRoles computeColors(const SchemeInputs& in) {
    const auto shift = [&in](COLORREF c, int delta) { return shiftColor(c, delta, false, in.softBevel); };
    const SystemColours& sys = in.system;
    ColourRoles r;
    // e.g. a face of 192 in every channel gives shadow 128, light 223, highlight 239 and dark
    // shadow 0 after clamping; softBevel halves each shift.
    const auto derived = [&](COLORREF face) {
        r.shadow = shift(face, -64);
        r.light = shift(face, 31);
        r.highlight = shift(face, 47);
        r.darkShadow = shift(face, -192);
    };
    // Scheme 2 uses the caller's colours with derived bevels, scheme 3 a fixed palette, scheme 4
    // the container's colours, and any other value the system button colours.
    switch (in.scheme) {
    case 2:
        r.face = in.backColor;
        r.faceOver = in.backOver;
        r.text = in.foreColor;
        r.textOver = in.foreOver;
        derived(r.face);
        r.selection = shift(r.face, -128);
        // In scheme 2 the light selection is the face itself, so style 9's hover fill matches the
        // face.
        r.lightSelection = r.face;
        break;
    case 3:
        r.face = r.faceOver = colours::rgb(0xC0, 0xC0, 0xC0);
        r.shadow = colours::rgb(0x80, 0x80, 0x80);
        r.light = colours::rgb(0xDF, 0xDF, 0xDF);
        r.darkShadow = 0;
        r.highlight = colours::rgb(0xFF, 0xFF, 0xFF);
        r.text = r.textOver = 0;
        r.selection = colours::rgb(0x00, 0x00, 0x80);
        r.lightSelection = colours::rgb(0xAD, 0xAD, 0xD1);
        break;
    case 4:
        r.face = r.faceOver = sys.containerBack;
        r.text = r.textOver = sys.containerText;
        derived(r.face);
        r.selection = sys.selection;
        r.lightSelection = lightSelectionOf(sys.selection);
        break;
    default:
        r.face = r.faceOver = sys.buttonFace;
        r.shadow = sys.buttonShadow;
        r.light = sys.light3d;
        r.darkShadow = sys.darkShadow3d;
        r.highlight = sys.buttonHighlight;
        r.text = r.textOver = sys.buttonText;
        r.selection = sys.selection;
        r.lightSelection = lightSelectionOf(sys.selection);
        break;
    }
    r.mask = in.maskColor;
    // The base is set after the switch so every scheme gets one: the face lightened by 48, with
    // blue scaled in proportion only for style 3.
    r.base = shiftColor(r.face, 48, in.buttonType == 3, in.softBevel);
    return r;
}

// Returns left, top, right, bottom with a one-pixel margin, leaving the picture's width or height
// free on the side named by the position (0 left, 1 right, 2 top, 3 bottom); other positions
// reserve nothing.
Edges captionStartRect(int picturePosition, int width, int height, QSize picture) {
    const int pw = picture.width();
    const int ph = picture.height();
    switch (picturePosition) {
    case 0:
        return {pw + 1, 1, width - 2, height - 2};
    case 1:
        return {1, 1, width - pw - 2, height - 2};
    case 2:
        return {1, ph + 1, width - 2, height - 2};
    case 3:
        return {1, 1, width - 2, height - ph - 2};
    default:
        return {1, 1, width - 2, height - 2};
    }
}

CaptionLayout layoutCaption(int picturePosition, int width, int height, QSize picture, bool blankCaption,
                            const std::function<QSize(const Edges&)>& measure) {
    const int pw = picture.width();
    const int ph = picture.height();
    Edges r = captionStartRect(picturePosition, width, height, picture);
    // The text is measured against the start rectangle, and the rectangle is then cut to the
    // measured size from its top-left; a negative measurement becomes zero.
    const QSize text = measure(r);
    r.right = r.left + std::max(0, text.width());
    r.bottom = r.top + std::max(0, text.height());
    // e.g. width 100, a 20-wide picture on the left and text 40 wide: right = 21 + 40 = 61, dx =
    // 19, so the caption spans 40 to 80 and the picture starts at 16.
    int dx = (width - r.right) / 2;
    int dy = (height - r.bottom) / 2;
    // With the picture on the right or below, its size plus the gap of 4 is taken from the spare
    // room too, so caption and picture are centred together.
    if (picturePosition == 1)
        dx = (width - r.right - pw - 4) / 2;
    else if (picturePosition == 3)
        dy = (height - r.bottom - ph - 4) / 2;
    CaptionLayout out;
    out.caption = r.moved(dx, dy);
    // The pressed caption is the same rectangle one pixel down and right.
    out.pressed = out.caption.moved(1, 1);
    const QPoint centred((width - pw) / 2, (height - ph) / 2);
    // A blank caption or position 4 centres the picture on the whole button.
    if (blankCaption || picturePosition == 4) {
        out.picture = centred;
    } else {
        switch (picturePosition) {
        case 0:
            out.picture = QPoint(out.caption.left - pw - 4, centred.y());
            break;
        case 1:
            out.picture = QPoint(out.caption.right + 4, centred.y());
            break;
        case 2:
            out.picture = QPoint(centred.x(), out.caption.top - ph - 2);
            break;
        case 3:
            out.picture = QPoint(centred.x(), out.caption.bottom + 2);
            break;
        default:
            out.picture = centred;
            break;
        }
    }
    return out;
}

// The key follows the first single ampersand; one leading doubled "&&" is skipped and the next
// ampersand tried, e.g. "Save && &Exit" gives 'e'. A second doubled pair, a trailing ampersand or
// none at all gives no key.
QChar accessKeyOf(const QString& caption) {
    const qsizetype n = caption.size();
    if (n < 2)
        return {};
    qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp >= n - 1)
        return {};
    QChar key = caption.at(amp + 1);
    if (key == QLatin1Char('&')) {
        amp = caption.indexOf(QLatin1Char('&'), amp + 2);
        if (amp < 0 || amp >= n - 1)
            return {};
        key = caption.at(amp + 1);
        if (key == QLatin1Char('&'))
            return {};
    }
    return key.toLower();
}

// Single ampersands are dropped and "&&" becomes "&"; e.g. "Save && &Exit" becomes "Save & Exit".
QString plainCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

// Style 14's rectangle is inset 5 and then moved one pixel down-right, giving edges 6, 6, width -
// 4, height - 4; styles 7 to 13 are inset 3 and all others 4.
Edges focusRect(int buttonType, int width, int height) {
    if (buttonType == 14)
        return Edges{5, 5, width - 5, height - 5}.moved(1, 1);
    const int inset = buttonType >= 7 && buttonType <= 13 ? 3 : 4;
    return {inset, inset, width - inset, height - inset};
}

QRegion buttonRegion(int buttonType, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    // Styles 3 and 4 lose three pixels at each corner, styles 1 and 14 one, style 5 only the
    // bottom-left and top-right pixels, and style 13 is clipped to an ellipse; other types keep
    // the full rectangle.
    QRegion region(0, 0, width, height);
    const auto cut = [&region](int x, int y) { region -= QRegion(x, y, 1, 1); };
    const int w = width;
    const int h = height;
    switch (buttonType) {
    case 3:
    case 4:
        cut(0, 0), cut(1, 0), cut(0, 1);
        cut(w - 2, 0), cut(w - 1, 0), cut(w - 1, 1);
        cut(0, h - 1), cut(1, h - 1), cut(0, h - 2);
        cut(w - 2, h - 1), cut(w - 1, h - 1), cut(w - 1, h - 2);
        break;
    case 1:
    case 14:
        cut(0, 0), cut(w - 1, 0), cut(0, h - 1), cut(w - 1, h - 1);
        break;
    case 5:
        cut(0, h - 1), cut(w - 1, 0);
        break;
    case 13:
        region = QRegion(0, 0, width, height, QRegion::Ellipse);
        break;
    default:
        break;
    }
    return region;
}

int greyOf(int red, int green, int blue) {
    // Red's share is rounded on its own before green and blue are added and the sum rounded.
    const double r = rounding::roundHalfEven(red * 0.3);
    return static_cast<int>(rounding::roundHalfEven(r + green * 0.59 + blue * 0.11));
}

// Each call builds its shapes with a new builder.
std::vector<Shape> computeLook(const LookInputs& in) {
    return LookBuilder(in).build();
}

} // namespace styledbutton
