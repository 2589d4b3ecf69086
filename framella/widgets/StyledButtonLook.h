// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Colour.h"

#include <QChar>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

/// The styled push button's drawing, as pure computation on plain values: colour roles, caption
/// layout, access keys, the window shape and the list of shapes each style draws. No widget and no
/// globals; ctlStyledButton stores its inputs, calls these and paints the result.
namespace styledbutton {

/// A rectangle as the drawing routines use it: right and bottom are one past the last pixel.
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Edges moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    QRect toRect() const { return QRect(left, top, right - left, bottom - top); }
    friend bool operator==(const Edges&, const Edges&) = default;
};

/// Channel shift of a 0x00BBGGRR colour. With `softBevel` the delta is halved (toward zero) first.
/// With `proportionalBlue` blue moves by blue x delta / 192 instead of delta. Channels clamp only
/// in the direction of the shift.
COLORREF shiftColor(COLORREF colour, int delta, bool proportionalBlue, bool softBevel);

/// The selection colour lightened for a hover fill: each channel c becomes 176 + c x 79 / 255.
COLORREF lightSelectionOf(COLORREF selection);

/// The system colours a scheme may read, already translated to RGB.
struct SystemColours {
    COLORREF buttonFace = colours::rgb(0xC0, 0xC0, 0xC0);
    COLORREF buttonShadow = colours::rgb(0x80, 0x80, 0x80);
    COLORREF light3d = colours::rgb(0xDF, 0xDF, 0xDF);
    COLORREF darkShadow3d = 0;
    COLORREF buttonHighlight = colours::rgb(0xFF, 0xFF, 0xFF);
    COLORREF buttonText = 0;
    COLORREF selection = colours::rgb(0x00, 0x00, 0x80);
    /// The container's background and text colours (scheme 4).
    COLORREF containerBack = colours::rgb(0xC0, 0xC0, 0xC0);
    COLORREF containerText = 0;
};

/// Where the colours come from. Stored colours are already translated to RGB.
struct SchemeInputs {
    int scheme = 1;
    int buttonType = 3;
    bool softBevel = false;
    COLORREF backColor = 0;
    COLORREF backOver = 0;
    COLORREF foreColor = 0;
    COLORREF foreOver = 0;
    COLORREF maskColor = 0;
    SystemColours system;
};

struct ColourRoles {
    COLORREF face = 0;
    COLORREF faceOver = 0;
    COLORREF light = 0;
    COLORREF highlight = 0;
    COLORREF shadow = 0;
    COLORREF darkShadow = 0;
    COLORREF text = 0;
    COLORREF textOver = 0;
    COLORREF selection = 0;
    COLORREF lightSelection = 0;
    COLORREF mask = 0;
    COLORREF base = 0;
    friend bool operator==(const ColourRoles&, const ColourRoles&) = default;
};

ColourRoles computeColors(const SchemeInputs& in);

/// Caption and picture placement (pixels of the client area).
struct CaptionLayout {
    Edges caption;
    Edges pressed;
    QPoint picture;
};

/// Where the caption may go before it is measured, for picture position 0 to 4 (other values as 4).
Edges captionStartRect(int picturePosition, int width, int height, QSize picture);

/// The whole layout. `measure` gets the start rectangle and returns the caption's word-wrapped text
/// size inside it (the rectangle shrinks to the text, keeping its left and top).
CaptionLayout layoutCaption(int picturePosition, int width, int height, QSize picture, bool blankCaption,
                            const std::function<QSize(const Edges&)>& measure);

/// The access key of a caption in lower case ("Save &As" -> 'a'), or a null QChar for none.
QChar accessKeyOf(const QString& caption);

/// The caption as read aloud: "&" marks removed, "&&" shown as "&".
QString plainCaption(const QString& caption);

/// The focus rectangle: the client rectangle inset by 4 (by 3 for styles 7 to 13; by 5 and moved
/// by (+1, +1) for style 14).
Edges focusRect(int buttonType, int width, int height);

/// The window shape of a style at a client size; an empty region for an empty size.
QRegion buttonRegion(int buttonType, int width, int height);

/// How a picture's pixels are drawn.
enum class PictureMode {
    Own,   ///< the picture's own colours
    Grey,  ///< grey = round(round(R x 0.3) + G x 0.59 + B x 0.11)
    Blend, ///< (background + 2 x picture) / 3
    Tint,  ///< one solid colour
};

/// One shape of a look, in drawing order.
struct Shape {
    enum class Kind { Fill, Ellipse, Caption, Picture, FocusRect };
    Kind kind = Kind::Fill;
    QRect rect;               ///< Fill, Ellipse, Caption, FocusRect
    COLORREF colour = 0;      ///< Fill, Ellipse fill, Caption text, Tint
    COLORREF outline = 0;     ///< Ellipse outline
    bool bold = false;        ///< Caption: drawn bold (style 14 as default button)
    QPoint at;                ///< Picture: top-left corner
    bool overPicture = false; ///< Picture: `PictureOver` instead of `PictureNormal`
    PictureMode mode = PictureMode::Own;
    bool darkPixelsOnly = false; ///< Tint: only pixels with R + G + B <= 384
};

/// Everything a look depends on.
struct LookInputs {
    int buttonType = 3;
    int scheme = 1;
    int width = 0;
    int height = 0;
    ColourRoles colours;
    bool softBevel = false;
    bool enabled = true;
    bool down = false;
    bool over = false;
    bool hasFocus = false;
    bool isDefault = false;
    bool showFocusRect = true;
    int specialEffect = 0;
    CaptionLayout layout;
    bool hasCaption = true;
    bool hasPicture = false;
    bool hasPictureOver = false;
    bool useGreyscale = false;
    int picturePosition = 0;
};

/// The shapes of one drawing of the button, from the face fill to the last caption copy. An empty
/// list for an empty size.
std::vector<Shape> computeLook(const LookInputs& in);

/// Grey value of an RGB pixel as pictures are greyed.
int greyOf(int red, int green, int blue);

} // namespace styledbutton
