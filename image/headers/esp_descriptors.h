// ESP-IDF's descriptors: the application's esp_app_desc_t and the
// bootloader's esp_bootloader_desc_t.
#ifndef FWVER_IMAGE_HEADERS_ESP_DESCRIPTORS_H_
#define FWVER_IMAGE_HEADERS_ESP_DESCRIPTORS_H_

#include <cstdint>
#include <optional>

#include "image/headers/header_kind.h"
#include "image/headers/memory_view.h"

constexpr uint32_t kEspAppMagic = 0xABCD5432;
constexpr uint8_t kEspBootMagic = 0x50;
constexpr uint8_t kEspImageMagic = 0xE9;
// How far an ESP image's header stands below its bootloader descriptor.
constexpr uint64_t kEspBootDescriptorOffset = 0x20;

// The application descriptor at `address`: its magic, and each string a
// NUL-terminated printable one (the version not empty: ESP-IDF always
// writes one). Its version the version string; its fields project_name,
// time, date, idf_version, secure_version and app_elf_sha256.
std::optional<FoundHeader> recogniseEspApp(const MemoryView& view, uint64_t address);

// The bootloader descriptor at `address`: its magic byte, an image's magic
// byte 0x20 below it, and its strings as the application's (the IDF
// version not empty). Its version the u32 in decimal; its fields
// idf_version, date_time and secure_version.
std::optional<FoundHeader> recogniseEspBoot(const MemoryView& view, uint64_t address);

#endif  // FWVER_IMAGE_HEADERS_ESP_DESCRIPTORS_H_
