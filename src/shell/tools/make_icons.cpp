// Writes the package icons drawn from the logo: PNGs at 32, 128 and 256 pixels, and ICO and
// ICNS files that carry PNG images. Run by hand when the logo changes:
//   qm-make-icons <icons folder>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/glib_handles.h"
#include "shell/logo.h"

namespace {

std::string png_of_logo(int size) {
  std::vector<std::uint8_t> pixels = qm::shell::draw_logo(size);
  // The pixbuf borrows the vector's bytes and frees nothing, and it is declared after pixels so it
  // is released first. Each row is size * 4 bytes of RGBA, 128 bytes at 32 pixels.
  const qm::shell::ObjectPtr<GdkPixbuf> image(
      gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr));
  gchar* raw_buffer = nullptr;
  gsize length = 0;
  GError* raw_error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(image.get(), &raw_buffer, &length, "png", &raw_error, nullptr);
  // Both are taken into owning handles before the check, so they are freed even when the throw
  // below leaves.
  const qm::shell::CharPtr buffer(raw_buffer);
  const qm::shell::ErrorPtr error(raw_error);
  if (!saved) throw std::runtime_error(error ? error->message : "the PNG encoder failed");
  return std::string(buffer.get(), length);
}

// Least significant byte first: v=0x0120 with bytes=2 appends 0x20, then 0x01.
void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Most significant byte first: 0x00000110 appends 00 00 01 10.
void put_be32(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void write(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qm-make-icons <icons folder>\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    // p512 is written nowhere on its own and is used only by the ICNS element ic09.
    const std::string p32 = png_of_logo(32), p128 = png_of_logo(128), p256 = png_of_logo(256), p512 = png_of_logo(512);
    write(dir + "/32x32.png", p32);
    write(dir + "/128x128.png", p128);
    write(dir + "/128x128@2x.png", p256);

    // ICO: header, one directory entry per image, then the PNG data.
    const std::vector<std::pair<int, const std::string*>> ico = {{32, &p32}, {128, &p128}, {256, &p256}};
    std::string out;
    // Reserved zero, then type 1, then the image count.
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(ico.size()), 2);
    // Data starts after the 6-byte header and one 16-byte entry per image: 6 + 16 * 3 = 54.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(ico.size());
    for (const auto& [size, png] : ico) {
      // The width byte cannot hold 256, so 256 is stored as 0; the height byte below does the
      // same.
      out += static_cast<char>(size >= 256 ? 0 : size);
      out += static_cast<char>(size >= 256 ? 0 : size);
      put_le(out, 0, 2);   // no palette, reserved
      put_le(out, 1, 2);   // planes
      put_le(out, 32, 2);  // bits per pixel
      put_le(out, static_cast<std::uint32_t>(png->size()), 4);
      put_le(out, offset, 4);
      offset += static_cast<std::uint32_t>(png->size());
    }
    // The images are appended in entry order, so each offset computed above points at its own PNG.
    for (const auto& entry : ico) out += *entry.second;
    write(dir + "/icon.ico", out);

    // ICNS: "icns" and the total length, then typed PNG elements.
    const std::vector<std::pair<const char*, const std::string*>> icns = {
        {"ic07", &p128}, {"ic08", &p256}, {"ic09", &p512}};
    std::string body;
    for (const auto& [type, png] : icns) {
      body += type;
      // The element length counts its 4-byte type and 4-byte length as well as the PNG.
      put_be32(body, static_cast<std::uint32_t>(png->size() + 8));
      body += *png;
    }
    std::string file = "icns";
    // The total counts this 8-byte header as well as the body.
    put_be32(file, static_cast<std::uint32_t>(body.size() + 8));
    write(dir + "/icon.icns", file + body);
  } catch (const std::exception& e) {
    std::cerr << "qm-make-icons: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
