// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/HeifDecoder.h"

#include "platform/picture/ColourProfiles.h"

#include <libheif/heif.h>

#include <QColorSpace>
#include <QImage>
#include <QPointF>

#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace picture {
namespace {

// These deleters let unique_ptr release each libheif object on every return path, including the
// early failures.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<const heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<const heif_image, ImageDeleter>;

// A failed result holds a null image together with the reason.
DecodedImage fail(const QString& why) {
    return DecodedImage{{}, why};
}

// Codes meaning an unsupported format or codec get their own reason. Any other error gets the
// caller's fallback text, so damaged files and unsupported ones read differently to the user.
QString reasonOf(const heif_error& error, const char* otherwise) {
    if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype ||
        error.code == heif_error_Decoder_plugin_error)
        return QStringLiteral("HEIF with a compression we cannot decode");
    return QString::fromLatin1(otherwise);
}

/// The file's primary picture, its context kept alive beside it.
struct Opened {
    // The context is declared first so that it is destroyed last, after the handle taken from it.
    Context context;
    Handle primary;
    QString error;
};

Opened open(std::span<const std::byte> data, const DecodeLimits& limits) {
    // Registers the decoders once; they stay until the program ends.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
    Opened opened;
    opened.context.reset(heif_context_alloc());
    if (!opened.context) {
        opened.error = QStringLiteral("too large for memory");
        return opened;
    }
    // libheif's own limit on a side is set to the larger of the two limits; the exact width and
    // height check against `limits` follows below.
    heif_context_set_maximum_image_size_limit(opened.context.get(), std::max(limits.maxWidth, limits.maxHeight));
    // The context reads `data` in place without copying it, so the bytes must outlive the returned
    // Opened; both callers use it only while `data` is in scope.
    heif_error error =
        heif_context_read_from_memory_without_copy(opened.context.get(), data.data(), data.size(), nullptr);
    if (error.code != heif_error_Ok) {
        opened.error = reasonOf(error, "damaged header");
        return opened;
    }
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(opened.context.get(), &primary);
    // The handle is owned before the error is checked, so a handle handed out together with an
    // error is still released.
    opened.primary.reset(primary);
    if (error.code != heif_error_Ok || !primary) {
        opened.error = reasonOf(error, "damaged header");
        return opened;
    }
    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    // The size is checked against the limits before any pixels are decoded.
    if (width <= 0 || height <= 0)
        opened.error = QStringLiteral("damaged header");
    else if (!fitsLimits(width, height, 4, limits))
        opened.error = QStringLiteral("too large for memory");
    // On success `error` is empty; callers check it before touching `primary`.
    return opened;
}

QSize sizeOf(const heif_image_handle* handle) {
    return {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
}

/// The smallest of the picture's thumbnails that has its shape and covers `atLeast`, if any.
Handle coveringThumbnail(const heif_image_handle* primary, QSize atLeast) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    // With no thumbnails, or no valid box asked for, no thumbnail is chosen and the caller decodes
    // the primary picture.
    if (count <= 0 || !atLeast.isValid())
        return {};
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const QSize full = sizeOf(primary);
    Handle best;
    for (const heif_item_id id : ids) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &thumbnail).code != heif_error_Ok || !thumbnail)
            continue;
        Handle candidate(thumbnail);
        const QSize size = sizeOf(thumbnail);
        // Its shape within a pixel of rounding: a letterboxed thumbnail would draw bars.
        const bool shaped =
            std::abs(static_cast<qint64>(size.width()) * full.height() -
                     static_cast<qint64>(size.height()) * full.width()) <= std::max(full.width(), full.height());
        // A thumbnail must cover both sides of `atLeast` and be narrower than the picture, or it
        // saves nothing. The narrowest such thumbnail wins, and a candidate that is not kept is
        // released at the end of its iteration.
        if (shaped && size.width() >= atLeast.width() && size.height() >= atLeast.height() &&
            size.width() < full.width() && (!best || size.width() < sizeOf(best.get()).width()))
            best = std::move(candidate);
    }
    return best;
}

QPointF point(float x, float y) {
    return {static_cast<double>(x), static_cast<double>(y)};
}

/// The colour space a colour description (ISO/IEC 23091-2 codes) stands for, or an invalid one
/// for sRGB and for what Qt cannot apply (high dynamic range transfers).
QColorSpace colourSpaceOfDescription(const heif_color_profile_nclx& nclx) {
    QColorSpace::TransferFunction transfer;
    float gamma = 0.0f;
    // Several codes share the sRGB curve here. `gamma` is set only for the Gamma transfer, which
    // is the only one that uses it.
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_IEC_61966_2_1:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        transfer = QColorSpace::TransferFunction::SRgb;
        break;
    case heif_transfer_characteristic_linear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default:
        return {};
    }
    switch (nclx.color_primaries) {
    case heif_color_primaries_ITU_R_BT_709_5:
    case heif_color_primaries_unspecified:
        // BT.709 primaries with the sRGB curve are sRGB itself, so an invalid space is returned
        // and no conversion follows.
        if (transfer == QColorSpace::TransferFunction::SRgb)
            return {};
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    case heif_color_primaries_SMPTE_EG_432_1:
        return QColorSpace(QColorSpace::Primaries::DciP3D65, transfer, gamma);
    default:
        // Any other primaries are built from the chromaticity coordinates that the description
        // carries.
        return QColorSpace(point(nclx.color_primary_white_x, nclx.color_primary_white_y),
                           point(nclx.color_primary_red_x, nclx.color_primary_red_y),
                           point(nclx.color_primary_green_x, nclx.color_primary_green_y),
                           point(nclx.color_primary_blue_x, nclx.color_primary_blue_y), transfer, gamma);
    }
}

QColorSpace colourSpaceOf(const heif_image_handle* handle) {
    const std::size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    // An ICC profile takes precedence over a colour description. Its size is bounded to under 64
    // MiB before the buffer is allocated.
    if (iccSize > 0 && iccSize < (std::size_t{64} << 20)) {
        QByteArray icc(static_cast<qsizetype>(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return colourSpaceOfProfile(icc);
    }
    heif_color_profile_nclx* nclx = nullptr;
    // With neither a profile nor a description, the result is an invalid space, the same value as
    // for sRGB.
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
    return colourSpaceOfDescription(*nclx);
}

DecodedImage decodeHandle(const heif_image_handle* handle, const DecodeLimits& limits) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return fail(QStringLiteral("too large for memory"));
    // High bit depth pictures are reduced to 8 bits per channel, which the check further down
    // requires.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    // The image is owned before the error is checked, so a partly made image is still released.
    const Image image(decoded);
    if (error.code != heif_error_Ok || !decoded)
        return fail(reasonOf(error, "damaged picture data"));
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // The decoded image is checked again, because it is what gets copied. The view formats below
    // assume one byte per channel.
    if (!plane || width <= 0 || height <= 0 || !fitsLimits(width, height, 4, limits) ||
        heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8)
        return fail(QStringLiteral("damaged picture data"));
    const QImage::Format format = !alpha          ? QImage::Format_RGB888
                                  : premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                  : QImage::Format_RGBA8888;
    // A view of libheif's pixels, copied into an image of our own in a format that draws quickly.
    const QImage view(plane, width, height, stride, format);
    // The view does not own libheif's plane, so this conversion must copy the pixels before
    // `image` releases the plane when the function returns. A null result means the copy could not
    // be allocated.
    QImage out = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return fail(QStringLiteral("too large for memory"));
    // The colour space is only attached here; converting to sRGB is left to the caller.
    out.setColorSpace(colourSpaceOf(handle));
    return DecodedImage{std::move(out), {}};
}

} // namespace

HeifSize heifSize(std::span<const std::byte> data, const DecodeLimits& limits) {
    try {
        // Any standard exception, such as a failed allocation, is reported as lack of memory
        // rather than escaping to the caller.
        const Opened opened = open(data, limits);
        if (!opened.error.isEmpty())
            return {{}, opened.error};
        return {sizeOf(opened.primary.get()), {}};
    } catch (const std::exception&) {
        return {{}, QStringLiteral("too large for memory")};
    }
}

DecodedImage decodeHeif(std::span<const std::byte> data, const DecodeLimits& limits, QSize atLeast) {
    try {
        const Opened opened = open(data, limits);
        if (!opened.error.isEmpty())
            return fail(opened.error);
        // A thumbnail that covers the box is tried first; if it fails to decode, the primary
        // picture is decoded instead.
        if (const Handle thumbnail = coveringThumbnail(opened.primary.get(), atLeast)) {
            DecodedImage small = decodeHandle(thumbnail.get(), limits);
            // A thumbnail without a colour description of its own shares the picture's.
            if (small.ok() && !small.image.colorSpace().isValid())
                small.image.setColorSpace(colourSpaceOf(opened.primary.get()));
            if (small.ok())
                return small;
        }
        return decodeHandle(opened.primary.get(), limits);
    } catch (const std::exception&) {
        return fail(QStringLiteral("too large for memory"));
    }
}

} // namespace picture
