#!/usr/bin/env bash
# Installs the packages, builds the release plug-ins, installs them into ~/.vst3 and ~/.vst, then loads
# the installed VST3 in the headless host: prints what it reports and renders a short phrase to
# out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build_dir=build
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target QuiltonZezuduv_VST3 QuiltonZezuduv_VST sampler_host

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
echo

mkdir -p out
"$host" --plugin "$vst3_dir/$product.vst3" --report --check-layouts \
    --render out/demo.wav --notes "C4:100:0:0.5,E4:90,G4:80,C5:110:1.5:1.0" --seconds 3
echo
echo "Rendered out/demo.wav"
