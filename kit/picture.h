// Picture helpers: row flip and JPEG encoding of captured pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kit {

// Reverses the order of the rows in place. stride is the bytes from one row
// to the next; 0 means packed rows (width x bytesPerPixel). Only the pixel
// bytes of each row move, padding stays where it is.
void FlipRows(std::uint8_t* buffer, int width, int rows, int bytesPerPixel, std::size_t stride = 0);

// Writes top-down 24-bit BGR rows as a JPEG file. stride as for FlipRows
// (pass the DIB stride for captured rows padded to 4 bytes). quality goes to
// the codec unchanged. True only when the whole file was written.
bool WriteJpegFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height, int quality,
                   std::size_t stride = 0);

// Encodes a bottom-up DIB (rows padded to 4 bytes) of kind 3 (24-bit) or 4
// (32-bit) into out. Quality is clamped to 0..100. Returns the JPEG size, or
// 0 on any failure, an output buffer too small included.
std::size_t EncodeJpeg(std::uint8_t* out, const std::uint8_t* dibBits, int width, int height, int kind,
                       std::size_t outSize, int quality);

}  // namespace kit
