#include "app/scanner.h"

#include "image/sbin_image.h"
#include "image/srec_image.h"
#include "platform/extension.h"

Scanner scannerForName(std::string_view bareName) {
  const std::string_view extension = findExtension(bareName);
  if (equalsIgnoringAsciiCase(extension, ".srec")) return readSrecImage;
  if (equalsIgnoringAsciiCase(extension, ".sbin")) return readSbinImage;
  return nullptr;
}
