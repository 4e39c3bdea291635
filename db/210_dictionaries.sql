-- Warehouses in the order they were entered.
create or replace view uv_Department as
select d.*, d.Record_Number as Rec_No
  from Department d;
