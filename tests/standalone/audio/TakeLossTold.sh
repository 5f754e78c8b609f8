# Sourced by the scripts that judge what a take's end tells of the audio it lost (after
# EndToEnd.sh, the program recording take $take into $di, its log in $out/standalone.log).
#   stop_take_told           STOP; $told is what the take's end logged ("Take N: ...")
#   expect_told_as_lacked    the amount told is what the take lacks of the time it ran within a
#                            tenth: its DI file's length against the time from the file's making to
#                            STOP (at the click at the least, by the file's last write at the most)
#   dismiss_take_box         the box the take's end shows ($out/live.png taken before) is waited
#                            for, dismissed with Return, and gone before the next take

stop_take_told()
{
    stop_at=$(date +%s.%N)
    banner_click 800 24   # STOP
    wait_until "the end of take $take told nothing" grep -q "^Take $take: " "$out/standalone.log"
    told=$(grep "^Take $take: " "$out/standalone.log")
    echo "told: $told"
}

expect_told_as_lacked()
{
    local toldSeconds held made written
    toldSeconds=$(sed -n 's/.*lacks about \([0-9.]*\) s.*/\1/p' <<< "$told")
    held=$(take_seconds "$di")
    made=$(stat -c %.9W "$di")
    written=$(stat -c %.9Y "$di")
    echo "take $take holds $held s, made at $made, STOP at $stop_at, last written at $written"
    awk -v t="${toldSeconds:-0}" -v h="$held" -v m="$made" -v s="$stop_at" -v w="$written" '
        BEGIN { least = s - m - h; most = w - m - h; exit !(m > 0 && t >= 0.9 * least - 0.05 && t <= 1.1 * most + 0.05) }' \
        || fail "${toldSeconds:-no} s told for a take that holds $held s of the time from $made to between $stop_at and $written"
}

dismiss_take_box()
{
    box_shown() { shot take-box; awk -v d="$(difference "$out/take-box.png" "$out/live.png")" -v c="$1" 'BEGIN { exit !(d != "" && (c == "over" ? d > 0.08 : d <= 0.08)) }'; }
    wait_until "no box told the end of take $take" box_shown over
    xdotool key Return
    wait_until "the box of take $take stayed" box_shown gone
}
