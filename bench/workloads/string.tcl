proc main {} {
   set k 0; set n 0; set total 0
   set s ""; set t ""
   for {set r 1} {$r <= 81} {incr r} {
      append t "abc"
   }
   for {set r 1} {$r <= 300000} {incr r} {
      append s "abc"
      if {[string first "abd" $s] >= 0} { incr k }
      if {$s eq $t} {
         incr n
         set s ""
      }
      incr total [string length $s]
   }
   puts -nonewline "$k $n $total"
}
main
