#!/usr/bin/env bash
# Installs the packages, builds the release plug-ins, installs them into ~/.vst3 and ~/.vst, writes the
# demo instrument into the VST3's default instrument folder and the demo phrase to out/demo.mid, then
# loads the installed VST3 in the headless host: prints what it reports, renders the phrase to
# out/demo.wav, checks that the rendering is not silent, and saves the picture of the instrument's
# player, as the plug-in's editor shows it on a virtual X screen, to out/player.png. Last it
# cross-builds the Windows plug-ins and leaves them in out/windows/ with the demo instrument in their
# default instrument folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build_dir=build
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAMPLER_BUILD_PLUGINS=ON \
    -DSAMPLER_BUILD_TESTS=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" \
    --target QuiltonZezuduv_VST3 QuiltonZezuduv_VST sampler_host make_demo_instrument wav_level

product="QUILTON Zezuduv v1"
artefacts="$build_dir/plugin/QuiltonZezuduv_artefacts/Release"
host="$build_dir/tools/sampler_host_artefacts/Release/sampler_host"

vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
mkdir -p "$vst3_dir" "$vst2_dir"
rm -rf "$vst3_dir/$product.vst3"
cp -R "$artefacts/VST3/$product.vst3" "$vst3_dir/"
cp "$artefacts/VST/$product.so" "$vst2_dir/"
echo "Installed $vst3_dir/$product.vst3"
echo "Installed $vst2_dir/$product.so"

# The plug-in looks for instruments next to its own file unless its settings name another folder.
instrument_dir="$vst3_dir/$product.instruments"
mkdir -p "$instrument_dir" out
"$build_dir/tools/demo/make_demo_instrument" "$instrument_dir/Demo.zrk" out/demo.mid
echo

# --settle gives the plug-in time to load the instrument on its job thread before the first note.
"$host" --plugin "$vst3_dir/$product.vst3" --report --check-layouts \
    --settle 3 --midi out/demo.mid --seconds 16 --render out/demo.wav
echo
echo "Rendered out/demo.wav"
"$build_dir/tools/demo/wav_level" out/demo.wav -40

# The editor on a virtual screen of its own; the picture is taken once the player has the default
# layout's size (the instrument has loaded) and has settled.
xvfb-run -a -s "-screen 0 1280x1024x24" "$host" --plugin "$vst3_dir/$product.vst3" \
    --editor-picture out/player.png --editor-size 593x242 --editor-seconds 60
echo "Saved out/player.png"

# The same plug-ins for 64-bit Windows, laid out as they are installed there: the instrument folder
# lies next to the plug-in files.
echo
scripts/build-windows.sh QuiltonZezuduv_VST3 QuiltonZezuduv_VST
windows_artefacts=build-windows/plugin/QuiltonZezuduv_artefacts/Release
rm -rf out/windows
mkdir -p "out/windows/$product.instruments"
cp -R "$windows_artefacts/VST3/$product.vst3" out/windows/
cp "$windows_artefacts/VST/$product.dll" out/windows/
cp "$instrument_dir/Demo.zrk" "out/windows/$product.instruments/"
echo "Windows plug-ins in out/windows: $product.vst3 (VST3), $product.dll (VST2) and $product.instruments"
