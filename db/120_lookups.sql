-- Stock rows of the warehouses with their material and unit; read by the stock look-up,
-- the stock alarm, the current stock list and the re-pricing dialog.
-- Sale_Amount values the stock at the retail price; Profit is that value less the stock's cost.
create or replace view uv_Store as
select s.Store_ID,
       s.Department_ID,
       s.Material_ID,
       m.Material_No,
       m.Material_Name,
       s.Color,
       s.Spec,
       u.Unit_Name,
       s.Qty,
       s.Price,
       s.Amount,
       s.Qty * coalesce(m.Retail_Price, 0) as Sale_Amount,
       s.Qty * coalesce(m.Retail_Price, 0) - s.Amount as Profit,
       s.Least_Qty,
       s.Most_Qty
from Store s
join Material m on m.Material_ID = s.Material_ID
left join Unit u on u.Unit_ID = m.Unit_ID;
