# shellcheck shell=bash disable=SC2034
# FFmpeg: the converter itself, linked statically with the libraries above.
# It reads anything (every demuxer, decoder, parser, bitstream filter and
# filter), writes what the program's line and a typed output name can ask
# for, and touches only local files.
recipe_package=ffmpeg
recipe_version=7:7.1.5-0+deb13u1
recipe_suite=trixie
recipe_files=(
  "ffmpeg_7.1.5-0+deb13u1.dsc 9ed2ed34cbe7f056eeebbe9045c5e2d15e41b5b053fe7c8ba6979a0b6fb081ce"
  "ffmpeg_7.1.5.orig.tar.xz de668509caf9e35e3cd162473441fdb29538c6d96ed080292b3cf9e6fc5d558f"
  "ffmpeg_7.1.5.orig.tar.xz.asc 7ce4b9d56e3ef0cd4c3a9c0b2c8a034ac91e6c4c011c1f10b05a8aa7292fca35"
  "ffmpeg_7.1.5-0+deb13u1.debian.tar.xz a1be51d8a10744952fe94fa318bf71bbc8074bed0951382c079ab7ef227f74ef"
)

# Our own changes, applied after Debian's patches, in this order: the
# rubberband filter compensates Rubber Band's start delay and lets the end of
# the sound out; it runs Rubber Band's finer engine unless told otherwise;
# the tonemap filter gains the BT.2390 EETF as a curve (tonemap=bt2390);
# the cas filter computes its inner columns with SSE2; eq and hue share
# their planes among threads; both to the same values.
recipe_patches=(ffmpeg-rubberband-timing.patch ffmpeg-rubberband-engine.patch
  ffmpeg-tonemap-bt2390.patch ffmpeg-cas-sse2.patch ffmpeg-eq-hue-slices.patch)

# The PE time stamp that ld and strip write: the date of this package's
# changelog entry (Mon, 22 Jun 2026 18:08:37 +0200), not the clock.
recipe_source_date_epoch=1782144517

# The muxers an output name's extension picks (FFmpeg takes the first muxer
# in its list whose extensions match), for a file on disk. Left out: those
# no extension picks (null, crc, md5, tee, segment, argo_asf, ...; only -f
# names them), the network and streaming ones (rtp, rtsp, sap, hls, dash,
# smoothstreaming, webm_chunk, webm_dash_manifest, asf_stream, mpjpeg), and
# mpeg2svcd, which comes before vob in that list and would take .vob from
# it. mxf_opatom is never picked: mxf comes first for .mxf.
file_muxers=(
  a64 ac3 ac4 adts adx aea aiff alp amr amv apm apng aptx aptx_hd
  argo_cvg asf ass ast au avi avif avs2 avs3 bit caf cavsvideo codec2 daud dfpwm
  dirac dnxhd dts dv eac3 evc f4v ffmetadata filmstrip fits flac flv g722 g723_1
  gif gsm gxf h261 h263 h264 hevc iamf ico ilbc image2 ipod ircam ismv ivf
  jacosub kvag latm lc3 lrc m4v matroska matroska_audio microdvd mjpeg mlp mmf
  mov mp2 mp3 mp4 mpeg1system mpeg1video mpeg2dvd mpeg2video mpeg2vob mpegts
  mxf nut obu oga ogg ogv oma opus pcm_alaw pcm_mulaw pcm_s16le pcm_s8 pcm_u16le
  pcm_u8 psp rawvideo rm roq rso sbc scc segafilm sox spdif spx srt sup swf
  tg2 tgp truehd tta ttml vc1 vc1t voc vvc w64 wav webm webp webvtt wsaud wtv wv
  yuv4mpegpipe
)
muxers_arg=$(IFS=,; printf '%s' "${file_muxers[*]}")

# FFmpeg writes its configure line into the exe, so every path in it is
# relative to its own tree; -static because the posix-thread compiler always
# adds -lpthread, which would otherwise need libwinpthread-1.dll.
# Encoders: none of FFmpeg's own; the libraries' recipes enable theirs.
# Protocols: file only (the program names every path as file:...; -stats
# writes to the console). No devices, no network, no hardware decoding.
recipe_configure=(
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32-
  --pkg-config=pkg-config --pkg-config-flags=--static
  --extra-cflags=-I../prefix/include
  "--extra-ldflags=-L../prefix/lib -static"
  --enable-gpl --disable-autodetect --enable-w32threads
  --disable-ffplay --disable-ffprobe --disable-avdevice --disable-devices
  --disable-doc --disable-debug --disable-network --disable-hwaccels
  --disable-encoders --disable-muxers "--enable-muxer=$muxers_arg"
  --disable-protocols --enable-protocol=file
)

recipe_build() {
  local args
  mapfile -t args <"$QB_WORK/ffmpeg-configure.args"
  PKG_CONFIG_LIBDIR=../prefix/lib/pkgconfig ./configure "${args[@]}"
  make -j"$QB_JOBS"
  # make strips ffmpeg.exe from ffmpeg_g.exe.
  [ -f ffmpeg.exe ]
}
