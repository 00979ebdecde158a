#!/usr/bin/env bash
# Masters the cluster tests' catalogue with GNU parallel over ssh to 127.0.0.1, as
# docs/catalogue.md shows it: sshd started by hand on a free high port with its keys
# in a temp folder, three shards of the manifest as three parallel jobs, then the
# summary. Same checks as the Slurm test: outputs bit-identical to single renders,
# the damaged file reported as failed, a re-run with --skip-existing rendering nothing.
#
#   tests/cluster/parallel-ssh-test.sh      (as root; ONDREL_RENDER names the command to test)
set -euo pipefail
cd "$(dirname "$0")/../.."

render="${ONDREL_RENDER:-$PWD/build/tools/render/ondrel-render}"
[ -x "$render" ] || { echo "parallel-ssh-test: build ondrel-render first (scripts/build.sh)" >&2; exit 1; }
export ONDREL_RENDER="$render"

scripts/install-deps.sh openssh-server openssh-client parallel >/dev/null

# shellcheck source=catalogue-fixture.sh
source tests/cluster/catalogue-fixture.sh
work="$(mktemp -d)"
sshd_pid=""
cleanup()
{
    if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
ssh_dir="$work/ssh"
mkdir -p "$ssh_dir" /run/sshd # sshd's privilege separation folder, as its service makes it
chmod 700 "$work" "$ssh_dir"
ssh-keygen -q -t ed25519 -N "" -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

cat >"$ssh_dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $ssh_dir/sshd.pid
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
CONF
cat >"$ssh_dir/config" <<CONF
Host ondreltest
    HostName 127.0.0.1
    Port $port
    IdentityFile $ssh_dir/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $ssh_dir/known_hosts
    StrictHostKeyChecking accept-new
    BatchMode yes
CONF

"$(command -v sshd)" -D -e -f "$ssh_dir/sshd_config" >"$ssh_dir/sshd.log" 2>&1 &
sshd_pid=$!
for _ in $(seq 50); do
    ssh -F "$ssh_dir/config" ondreltest true 2>/dev/null && break
    kill -0 "$sshd_pid" 2>/dev/null || { echo "parallel-ssh-test: sshd exited:" >&2; cat "$ssh_dir/sshd.log" >&2; exit 1; }
    sleep 0.1
done
ssh -F "$ssh_dir/config" ondreltest true || { echo "parallel-ssh-test: no ssh login" >&2; cat "$ssh_dir/sshd.log" >&2; exit 1; }
echo "parallel-ssh-test: sshd up in $((SECONDS - started)) s"

lib="$work/library"
make_catalogue "$lib"
out="$work/masters"
reports="$work/reports"
mkdir -p "$out" "$reports"

run_shards()
{
    # as in docs/catalogue.md; the paths are quoted for the remote shell by parallel
    parallel --ssh "ssh -F $ssh_dir/config" --sshlogin 2/ondreltest \
        "$render" --files-from "$lib/manifest.txt" --output-dir "$out" --shard {}/3 --jobs 1 --json "$@" \
        '>' "$reports/shard-{}.json" ::: 1 2 3 || true # a failed file makes its shard exit 1
    "$render" --summarise "$reports"/shard-*.json --csv "$reports/summary.csv" --force >"$reports/summary.txt" || true
}

run_shards
check "three shard reports" test "$(ls "$reports"/shard-*.json | wc -l)" -eq 3
check_summary "$reports/summary.csv" 8 0
check_outputs "$lib" "$out"

check_rerun_touches_nothing "$out" run_shards --skip-existing
check_summary "$reports/summary.csv" 0 8

finish parallel-ssh-test
