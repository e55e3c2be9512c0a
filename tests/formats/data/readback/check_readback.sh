#!/bin/sh
# The files this program's COPY writes (written.vkp), read by other programs: LibreOffice
# converts the DIF and dBase files to CSV, gfortran reads the FORTRAN-format files with the
# formats they were written with. Run once from this folder with the vosk binary as first
# argument; what the programs read is kept in readback_results.txt.
set -e
vosk=${1:?the vosk binary}
"$vosk" /RUN written.vkp
tmp=$(mktemp -d)
soffice --headless --convert-to csv --outdir "$tmp/dif" written.dif >/dev/null 2>&1
soffice --headless --convert-to csv --outdir "$tmp/dbf" written.dbf >/dev/null 2>&1
cat > "$tmp/rd.f90" <<'F90'
program rd
  implicit none
  real(8) :: x(6), a(2), b(2), c(2), d(2)
  integer :: i
  open(10, file='written_fortran.txt', status='old')
  do i = 1, 6
    read(10, '(2X,F5.1,:,A3)') x(i)
  end do
  close(10)
  ! The first two entries of four series through (3F10.2): the fourth on a line of its own.
  open(11, file='written_four.txt', status='old')
  do i = 1, 2
    read(11, '(3F10.2)') a(i), b(i), c(i), d(i)
  end do
  close(11)
  print '(A,6F8.2)', 'fortran (2X,F5.1,:,A3):', x
  print '(A,8F8.2)', 'fortran (3F10.2):', a(1), b(1), c(1), d(1), a(2), b(2), c(2), d(2)
end program
F90
gfortran -o "$tmp/rd" "$tmp/rd.f90"
{
  echo "== LibreOffice, written.dif"; cat "$tmp/dif/written.csv"
  echo "== LibreOffice, written.dbf"; cat "$tmp/dbf/written.csv"
  echo "== gfortran"; "$tmp/rd"
} > readback_results.txt
rm -rf "$tmp" written.OUT
