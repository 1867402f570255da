#include "common/services/code_licences.h"

#include <array>

namespace varno::app {
namespace {

struct Notice {
  const char* package;
  const char* text;
};

constexpr std::array<Notice, 15> notices = {{
    {"Qt", "Qt 6 is used under the GNU Lesser General Public License version 3. Copyright (C) The Qt Company Ltd. "
           "and other contributors."},
    {"Boost", "Boost (Asio, Beast) is distributed under the Boost Software License, Version 1.0."},
    {"OpenSSL", "This product includes software developed by the OpenSSL Project, used under the Apache License "
                "2.0."},
    {"GnuTLS", "GnuTLS is used under the GNU Lesser General Public License version 2.1 or later."},
    {"ngtcp2", "ngtcp2 is used under the MIT License. Copyright (c) 2016 ngtcp2 contributors."},
    {"libsodium", "libsodium is used under the ISC License. Copyright (c) 2013-2023 Frank Denis."},
    {"Protocol Buffers", "Protocol Buffers is used under the BSD 3-Clause License. Copyright 2008 Google Inc."},
    {"FFmpeg", "This software uses code of FFmpeg licensed under the GNU Lesser General Public License version "
               "2.1 or later."},
    {"libjpeg-turbo", "libjpeg-turbo is used under the IJG License and the BSD 3-Clause License. This software is "
                      "based in part on the work of the Independent JPEG Group."},
    {"zstd", "Zstandard is used under the BSD License. Copyright (c) Meta Platforms, Inc. and affiliates."},
    {"QOI", "The Quite OK Image format implementation is used under the MIT License. Copyright (c) 2021 Dominic "
            "Szablewski."},
    {"zlib", "zlib is used under the zlib License. Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler."},
    {"Argon2", "Argon2 is used under the Creative Commons CC0 1.0 License."},
    {"JSON for Modern C++", "JSON for Modern C++ is used under the MIT License. Copyright (c) 2013-2022 Niels "
                            "Lohmann."},
    {"libqrencode", "libqrencode is used under the GNU Lesser General Public License version 2.1 or later. "
                    "Copyright (C) 2006-2017 Kentaro Fukuchi."},
}};

}  // namespace

LicenceEntry code_licences() {
  LicenceEntry entry;
  QStringList paragraphs;
  for (const Notice& n : notices) {
    entry.packages.append(QString::fromUtf8(n.package));
    paragraphs.append(QString::fromUtf8(n.package) + u'\n' + QString::fromUtf8(n.text));
  }
  entry.text = paragraphs.join(QStringLiteral("\n\n"));
  return entry;
}

}  // namespace varno::app
