# Helpers of the bench scripts that load a server with wrk; sourced, and
# read $duration. The header carries the bench servers' admin key; servers
# that check none ignore it.

# Prints the bytes per second wrk moved from the URL, as wrk prints them ("812.41MB").
rate() {
  wrk -t2 -c4 -d"$duration" -H 'Authorization: benchkey' "$1" | awk '/Transfer\/sec/ {print $2}'
}

# Turns a figure as wrk prints it into MiB.
to_mb() {
  awk -v v="$1" 'BEGIN { u = substr(v, length(v)-1); x = substr(v, 1, length(v)-2) + 0;
    if (u == "GB") x *= 1024; else if (u == "KB") x /= 1024; else if (u != "MB") x /= 1048576; printf "%.1f", x }'
}
