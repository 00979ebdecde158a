# A single-node Slurm cluster on 127.0.0.1 for tests: munged, slurmctld and slurmd
# started by hand (no systemd), every file in one folder. Source it, then:
#
#   slurm_cluster_start DIR      # DIR must exist and be empty; exports SLURM_CONF
#   slurm_wait_for_jobs [SECS]   # polls squeue until the queue is empty
#   slurm_cluster_stop           # stops every daemon it started (safe to call twice)
#
# Needs Debian's slurmctld, slurmd, slurm-client and munge, and root.

slurm_pids=()

slurm_cluster_stop()
{
    local pid
    for pid in "${slurm_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${slurm_pids[@]}"; do
        # a daemon that ignores TERM for 10 s is killed
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    slurm_pids=()
}

# A free TCP port on 127.0.0.1, from the kernel.
slurm_free_port()
{
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts "$@" in the background with its output in LOG; fails if it exits at once.
slurm_start_daemon()
{
    local log="$1"; shift
    "$@" >"$log" 2>&1 &
    local pid=$!
    slurm_pids+=("$pid")
    sleep 0.3
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "slurm-cluster: $1 exited at once:" >&2
        cat "$log" >&2
        return 1
    fi
}

slurm_cluster_start()
{
    local dir="$1" host
    host="$(hostname -s)"
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
    chmod 700 "$dir"
    chmod 755 "$dir/munge" # clients must reach the socket

    dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
    chmod 400 "$dir/munge/munge.key"
    local socket="$dir/munge/munge.socket"
    slurm_start_daemon "$dir/log/munged.out" munged --foreground --force \
        --socket="$socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/munged.seed" \
        --log-file="$dir/log/munged.log" || return 1

    for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
    munge --socket="$socket" -n | unmunge --socket="$socket" >/dev/null || {
        echo "slurm-cluster: munge does not answer" >&2
        cat "$dir/log/munged.log" >&2
        return 1
    }

    cat >"$dir/slurm.conf" <<CONF
ClusterName=ondreltest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(slurm_free_port)
SlurmdPort=$(slurm_free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF="$dir/slurm.conf"

    slurm_start_daemon "$dir/log/slurmctld.out" slurmctld -D -i -f "$SLURM_CONF" || return 1
    slurm_start_daemon "$dir/log/slurmd.out" slurmd -D -f "$SLURM_CONF" -N "$host" || return 1

    # the daemons fork and bind their ports after starting: wait for an idle node
    local state=""
    for _ in $(seq 150); do
        state="$(sinfo -h -N -o %t 2>/dev/null || true)"
        [ "$state" = "idle" ] && return 0
        for pid in "${slurm_pids[@]}"; do
            kill -0 "$pid" 2>/dev/null || { echo "slurm-cluster: a daemon died while starting" >&2; break 2; }
        done
        sleep 0.2
    done

    echo "slurm-cluster: the node did not come up (state: ${state:-none})" >&2
    tail -n 20 "$dir"/log/*.log >&2 || true
    return 1
}

# Waits until no job is queued or running; fails after SECS (default 120).
slurm_wait_for_jobs()
{
    local limit="${1:-120}" start=$SECONDS
    while [ -n "$(squeue -h -o %i)" ]; do
        if (( SECONDS - start > limit )); then
            echo "slurm-cluster: jobs still queued after ${limit} s:" >&2
            squeue >&2
            return 1
        fi
        sleep 0.2
    done
}
